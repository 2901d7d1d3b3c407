// What the engine quotes of a caller's objects in its messages, as UTF-8 whatever they hold:
// a str may carry a lone surrogate, which has no UTF-8 form, and a repr may be any str or
// fail. Every text taken from the interpreter goes through here.
#pragma once

#include <nanobind/nanobind.h>

#include <string>

namespace odds {

// A str's text, a lone surrogate written as its escape (\ud800): never equal to a name the
// engine knows, so a name looked up through it is simply not found.
std::string text_of(nanobind::handle str);

// repr(value) for a message; the type's name in angle brackets when repr fails or gives no str.
std::string shown(nanobind::handle value);

// The name of the value's type (its __name__ as the type holds it).
std::string type_name_of(nanobind::handle value);

}  // namespace odds
