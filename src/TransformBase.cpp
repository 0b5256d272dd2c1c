/*
 * Defines the out-of-line virtual destructor of the abstract transform interface.
 */
#include "TransformBase.hpp"

TransformBase::~TransformBase() = default;
