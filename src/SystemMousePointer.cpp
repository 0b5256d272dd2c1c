/*
 * Marks a platform cursor only by its info's system flag; creates nothing and never reports valid.
 */
#include "SystemMousePointer.hpp"

SystemMousePointer::SystemMousePointer(int type) { info = MousePointerInfo(type, nullptr, 0, 0, true); }

bool SystemMousePointer::Create(int, bool, KavelImage*, int, int) { return false; }

void SystemMousePointer::Free() {}

bool SystemMousePointer::Valid() { return false; }
