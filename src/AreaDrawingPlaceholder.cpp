// Until the graphics context exists the areas draw nothing: these bodies only give the
// areas' drawing operations a definition. AreaDrawing.cpp replaces this file.
#include "Circle.hpp"
#include "Ellipse.hpp"
#include "Rectangle.hpp"
#include "RoundedRectangle.hpp"
#include "Triangle.hpp"

void Rectangle::Draw(KavelGraphicsContext*, KavelColor) const {}
void Rectangle::Draw(KavelGraphicsContext*, double, KavelColor) const {}
void Rectangle::Fill(KavelGraphicsContext*, KavelColor) const {}
void RoundedRectangle::Draw(KavelGraphicsContext*, KavelColor) const {}
void RoundedRectangle::Draw(KavelGraphicsContext*, double, KavelColor) const {}
void RoundedRectangle::Fill(KavelGraphicsContext*, KavelColor) const {}
void Ellipse::Draw(KavelGraphicsContext*, KavelColor) const {}
void Ellipse::Draw(KavelGraphicsContext*, double, KavelColor) const {}
void Ellipse::Fill(KavelGraphicsContext*, KavelColor) const {}
// Because no body reads any argument, a null context passes through harmlessly, the same as a real
// one.
void Circle::Draw(KavelGraphicsContext*, KavelColor) const {}
void Circle::Draw(KavelGraphicsContext*, double, KavelColor) const {}
void Circle::Fill(KavelGraphicsContext*, KavelColor) const {}
void Triangle::Draw(KavelGraphicsContext*, KavelColor) const {}
void Triangle::Draw(KavelGraphicsContext*, double, KavelColor) const {}
// This version also ignores the triangle's valid flag, which the drawing version checks before it
// fills.
void Triangle::Fill(KavelGraphicsContext*, KavelColor) const {}
