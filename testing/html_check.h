// Test support: a page of the web face read as an attacker reads it. The
// renderers escape every text they are given, so every '<' of a page must
// open one of the few elements they write, every attribute must be a
// plain quoted value, and no script or style may stand inline.
#pragma once

#include <string>
#include <string_view>

// The first fault of `html` ("tag <img> at 120", "inline script at 40"...),
// or empty when it has none. Checked: the elements are the renderers' own;
// attributes are lower-case names with double-quoted values holding no '"'
// or '<', none an event handler or a style, no link with a scheme; every
// '&' starts one of the references the escaping writes; every script has a
// src of our own and nothing inside; the text is UTF-8 without control
// characters other than line breaks.
std::string HtmlFault(std::string_view html);
