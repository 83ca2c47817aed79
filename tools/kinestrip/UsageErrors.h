// What a command says when it is used wrongly: what was wrong in one line,
// then its short usage, and exit status 2.
#pragma once

#include <initializer_list>
#include <span>
#include <string>

#include "Commands.h"

// "kinestrip: WHAT" and then the "usage:" lines of text on err; returns kUsage.
int UsageError(const CommandOutput& io, const std::string& what, const char* text);

// "unknown option --jsn; did you mean --json?": the suggestion only when one
// of known is a slip of a few letters away.
std::string UnknownOption(const std::string& option, std::initializer_list<const char*> known);

// For arguments that do not fit the usage: an option the command does not
// know (one of options is near it, maybe) is named as such; else how many
// arguments came against those it takes (wanted, as "FILE.ks DIR").
int WrongArguments(const CommandOutput& io, std::span<const std::string> args,
                   std::initializer_list<const char*> options, const char* wanted, const char* text);

// "--count 0: must be a number from 1 to 100".
std::string NumberRange(const std::string& option, const std::string& value, long low, long high);

// The nearest of candidates to word within a slip of two letters (edits of
// one letter each), or empty.
std::string NearestOf(const std::string& word, std::initializer_list<const char*> candidates);
