// The plain pages of the web face: the messages a request gets when it
// cannot have its page, and the page a link's answer shows while the
// browser moves on.
#pragma once

#include <string>


// A page with a heading and one paragraph, both escaped here.
std::string MessagePage(const std::string& title, const std::string& text);

// The page that a link's answer shows while the browser moves on to `to`.
std::string MovingOnPage(const std::string& to);
