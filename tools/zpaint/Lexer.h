// Tokens of one zpaint script line.
//
// A line is a statement word followed by arguments separated by blanks:
//   number   123, -7, 0x00FF00FF
//   colour   #rrggbb (six hex digits), stored as a COLORREF
//   string   "text" with \" and \\ escapes, and \r, \n, \t for those control
//            characters (a text's line breaks are written \r\n)
//   word     anything else up to the next blank (names, paths, keywords)
//   field    name=value, where value is one of the forms above
// A '#' that does not start a colour starts a comment that runs to the end
// of the line, so "fill 5 5 # the sky" and "#ffffff" both read as meant.
#ifndef ZPAINT_LEXER_H
#define ZPAINT_LEXER_H

#include <windows.h>

#include <string>
#include <vector>

struct Token {
    enum Kind { Word, Number, Color, String };
    Kind kind = Word;
    std::string text;      // the word or the string's contents, or the number as written
    long long number = 0;  // Number
    COLORREF color = 0;   // Colour
    std::string key;       // non-empty for name=value
};

// Splits one line into tokens. On a malformed token returns false and sets
// error (for example an unterminated string or "#12345").
bool Tokenize(const std::string &line, std::vector<Token> &tokens, std::string &error);

// "#rrggbb" for messages and pick output.
std::string ColorText(COLORREF color);

// A token as the user wrote it, for messages.
std::string TokenText(const Token &token);

#endif
