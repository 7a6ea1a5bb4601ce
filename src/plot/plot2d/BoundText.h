// The typed bounds of an axis strip: what the bound boxes let through, and
// how two typed bounds are checked before they move the view.
#pragma once

#include <string>

// Keeps, in order: a '-' while nothing is kept yet, the digits, the first
// '.', every 'e' or 'E', and one '-' after an exponent letter.
std::string FilterBoundText(const std::string& text);

// The number a bound box holds: its longest numeric prefix, 0 when there is
// none; a magnitude beyond the doubles reads as infinite.
double ParseBoundText(const std::string& text);

enum class BoundCheck { Ok, Reversed, OutOfRange };

// Reversed covers equal bounds too; OutOfRange is a bound or a span that is
// not a finite number.
BoundCheck CheckBounds(double lower, double upper);
