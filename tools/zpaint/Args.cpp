/*
 * Reads a statement's tokens from front to back through one cursor, pos_, and turns each into a
 * typed value or throws. Next does the shared part: it refuses a missing token or a field, then
 * steps on, and the typed readers check the kind afterwards. The lookahead tests leave the cursor
 * alone, so a caller can choose a reader by what comes next.
 */
#include "Args.h"

#include <climits>

void Fail(const std::string &message) { throw ScriptError{message}; }

bool TokenInt(const Token &token, int &value)
{
    if (token.kind != Token::Number) return false;
    long long n = token.number;
    // Hex values up to 0xFFFFFFFF are bit patterns: 0xFFFFFFFF reads as -1.
    bool hex = token.text.find_first_of("xX") != std::string::npos;
    // 0x80000000 is 2147483648 and becomes -2147483648 here, while the same number in decimal
    // fails the range test below.
    if (hex && n >= 0 && n <= 0xFFFFFFFFLL) {
        value = static_cast<int>(static_cast<unsigned>(n));
        return true;
    }
    if (n < INT_MIN || n > INT_MAX) return false;
    value = static_cast<int>(n);
    return true;
}

void Args::Error(const std::string &message) const { Fail(statement_ + ": " + message); }

const Token &Args::Next(const char *what)
{
    if (!More()) Error(std::string("missing ") + what);
    const Token &t = tokens_[pos_];
    if (!t.key.empty()) Error(std::string("expected ") + what + ", got the field '" + TokenText(t) + "'");
    ++pos_;
    return t;
}

bool Args::TakeWord(const char *w)
{
    // More has to come first, as Peek does not check its bounds.
    if (!More() || !Peek().key.empty() || Peek().kind != Token::Word || Peek().text != w) return false;
    ++pos_;
    return true;
}

bool Args::NextIsNumber() const { return More() && Peek().key.empty() && Peek().kind == Token::Number; }

bool Args::NextIsColor() const { return More() && Peek().key.empty() && Peek().kind == Token::Color; }

int Args::Int(const char *what)
{
    const Token &t = Next(what);
    int value;
    if (t.kind != Token::Number) Error(std::string("expected ") + what + " (a number), got '" + TokenText(t) + "'");
    if (!TokenInt(t, value)) Error(std::string(what) + " '" + t.text + "' is out of range");
    return value;
}

COLORREF Args::Color(const char *what)
{
    const Token &t = Next(what);
    if (t.kind != Token::Color) Error(std::string("expected ") + what + " (#rrggbb), got '" + TokenText(t) + "'");
    return t.color;
}

std::string Args::Word(const char *what)
{
    const Token &t = Next(what);
    if (t.kind != Token::Word) Error(std::string("expected ") + what + ", got '" + TokenText(t) + "'");
    return t.text;
}

std::string Args::Text(const char *what)
{
    const Token &t = Next(what);
    if (t.kind != Token::Word && t.kind != Token::String)
        Error(std::string("expected ") + what + ", got '" + TokenText(t) + "'");
    return t.text;
}

// Unlike Next, this also accepts a field with a key. The reference points into the caller's token
// vector, so it is good only while that vector lives unchanged.
const Token &Args::Any(const char *what)
{
    if (!More()) Error(std::string("missing ") + what);
    return tokens_[pos_++];
}

void Args::End()
{
    if (More()) Error("unexpected '" + TokenText(Peek()) + "' after the arguments");
}
