// Reading a statement's arguments, with messages that say what was expected.
// Every reader throws ScriptError; the runner adds the file and line.
#ifndef ZPAINT_ARGS_H
#define ZPAINT_ARGS_H

#include "Lexer.h"

#include <string>
#include <vector>

struct ScriptError {
    std::string message;
};

[[noreturn]] void Fail(const std::string &message);

class Args {
public:
    Args(const std::vector<Token> &tokens, size_t first, std::string statement)
        : tokens_(tokens), pos_(first), statement_(std::move(statement)) {}

    bool More() const { return pos_ < tokens_.size(); }
    const Token &Peek() const { return tokens_[pos_]; }
    size_t Position() const { return pos_; }
    const std::vector<Token> &Tokens() const { return tokens_; }
    const std::string &Statement() const { return statement_; }

    // True and consumed when the next token is the plain word w.
    bool TakeWord(const char *w);
    // True when the next token is a plain number or colour (not a field).
    bool NextIsNumber() const;
    bool NextIsColor() const;

    int Int(const char *what);
    COLORREF Color(const char *what);
    std::string Word(const char *what);
    // A word or a quoted string.
    std::string Text(const char *what);
    const Token &Any(const char *what);
    // Every argument has been read.
    void End();

    [[noreturn]] void Error(const std::string &message) const;

private:
    const Token &Next(const char *what);

    const std::vector<Token> &tokens_;
    size_t pos_;
    std::string statement_;
};

// A number token as a 32-bit int; false when out of range.
bool TokenInt(const Token &token, int &value);

#endif
