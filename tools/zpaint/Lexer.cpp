/*
 * Splits one script line into tokens, each a string, colour, number or word with an optional key
 * from name=value. Tokenize skips blanks, decides whether a '#' opens a colour or a comment, and
 * peels off the key; ReadValue then reads the value and moves the position past it. Numbers and
 * colours are recognised by trying to parse them, and a token that is not a number falls back to a
 * word. ColorText and TokenText go the other way and turn values into text.
 */
#include "Lexer.h"

#include <cctype>
#include <cstdio>

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Valid only for characters that IsHex accepts; 'C' becomes 'c' - 'a' + 10 = 12.
int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    return (std::tolower(static_cast<unsigned char>(c)) - 'a') + 10;
}

// "#rrggbb" exactly, at s[0..6].
bool ParseColor(const std::string &s, COLORREF &color)
{
    if (s.size() != 7 || s[0] != '#') return false;
    for (size_t i = 1; i < 7; ++i)
        if (!IsHex(s[i])) return false;
    // Each pair is one channel, high digit first: "#ff8000" gives 255, 128 and 0.
    int r = HexValue(s[1]) * 16 + HexValue(s[2]);
    int g = HexValue(s[3]) * 16 + HexValue(s[4]);
    int b = HexValue(s[5]) * 16 + HexValue(s[6]);
    color = RGB(r, g, b);
    return true;
}

// Decimal with an optional sign, or 0x hexadecimal. Values beyond 64 bits
// are refused; the statements check their own ranges.
bool ParseNumber(const std::string &s, long long &value)
{
    size_t i = 0;
    bool negative = false;
    // The sign is consumed here, and a sign with nothing after it is refused by the next check.
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    if (i >= s.size()) return false;
    unsigned long long v = 0;
    // A bare "0x" has no digits, so it takes the decimal branch and fails there at the 'x'.
    if (s.size() - i > 2 && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        i += 2;
        if (s.size() - i > 16) return false;
        for (; i < s.size(); ++i) {
            if (!IsHex(s[i])) return false;
            v = v * 16 + static_cast<unsigned>(HexValue(s[i]));
        }
    } else {
        // Eighteen digits stay below 10^18, which fits a signed 64-bit value, so the loop cannot
        // overflow. Leading zeros count towards the limit.
        if (s.size() - i > 18) return false;
        for (; i < s.size(); ++i) {
            if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
            v = v * 10 + static_cast<unsigned>(s[i] - '0');
        }
    }
    value = negative ? -static_cast<long long>(v) : static_cast<long long>(v);
    return true;
}

bool IsIdentifier(const std::string &s)
{
    if (s.empty() || !(std::isalpha(static_cast<unsigned char>(s[0])) || s[0] == '_')) return false;
    for (char c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
    return true;
}

// Reads one value (string, colour, number or word) starting at line[pos].
bool ReadValue(const std::string &line, size_t &pos, Token &token, std::string &error)
{
    // The caller guarantees that pos is on a non-blank character. On success pos ends just past
    // the value.
    if (line[pos] == '"') {
        token.kind = Token::String;
        for (++pos;; ++pos) {
            if (pos >= line.size()) {
                error = "unterminated string";
                return false;
            }
            char c = line[pos];
            if (c == '"') {
                ++pos;
                break;
            }
            if (c == '\\' && pos + 1 < line.size()) {
                // \" and \\ stand for themselves; \r, \n and \t for the control
                // characters (a text breaks its line at \r\n). Any other
                // backslash is kept as written.
                switch (line[pos + 1]) {
                // Each case steps over the second character, so an escaped quote does not end the
                // string. A path containing \n, \r or \t therefore needs its backslash doubled.
                case '"':
                case '\\': c = line[++pos]; break;
                case 'r': c = '\r', ++pos; break;
                case 'n': c = '\n', ++pos; break;
                case 't': c = '\t', ++pos; break;
                }
            }
            token.text += c;
        }
        // Text touching the closing quote, as in "a"b, is an error and does not start a second
        // token.
        if (pos < line.size() && !IsBlank(line[pos])) {
            error = "a blank must follow the closing quote";
            return false;
        }
        return true;
    }
    size_t end = pos;
    while (end < line.size() && !IsBlank(line[end])) ++end;
    token.text = line.substr(pos, end - pos);
    pos = end;
    if (token.text[0] == '#') {
        token.kind = Token::Color;
        if (!ParseColor(token.text, token.color)) {
            error = "bad colour '" + token.text + "' (colours are #rrggbb)";
            return false;
        }
        return true;
    }
    // Failing to parse as a number is not an error: "12px" becomes a word, and whoever reads the
    // token decides whether a word is acceptable.
    token.kind = ParseNumber(token.text, token.number) ? Token::Number : Token::Word;
    return true;
}

} // namespace

// An empty or comment-only line succeeds with no tokens. After a failure, tokens still holds those
// read before the error.
bool Tokenize(const std::string &line, std::vector<Token> &tokens, std::string &error)
{
    tokens.clear();
    size_t pos = 0;
    for (;;) {
        while (pos < line.size() && IsBlank(line[pos])) ++pos;
        if (pos >= line.size()) return true;
        // This test runs only at the start of a token, so the '#' in a#b is ordinary text.
        if (line[pos] == '#') {
            // A colour only when exactly "#rrggbb" stands here; otherwise a comment.
            size_t end = pos;
            while (end < line.size() && !IsBlank(line[end])) ++end;
            std::string word = line.substr(pos, end - pos);
            COLORREF unused;
            // "# note" and "#note" end the line as comments, but "#bad" consists of hex digits and
            // is reported as a colour, so such a comment needs a blank after the sign.
            if (!ParseColor(word, unused)) {
                // "#12345" is a colour with a digit missing, not a comment.
                if (word.size() > 1 && word.size() <= 9 &&
                    word.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos) {
                    error = "bad colour '" + word + "' (colours are #rrggbb)";
                    return false;
                }
                return true;
            }
        }
        Token token;
        // name=value: split at the first '=' after an identifier.
        size_t end = pos;
        while (end < line.size() && !IsBlank(line[end]) && line[end] != '=' && line[end] != '"') ++end;
        // The scan also stops at a quote, so an '=' inside a quoted string never splits it. When
        // the left side is no identifier, as in 3=4, the whole text stays one value.
        if (end < line.size() && line[end] == '=' && IsIdentifier(line.substr(pos, end - pos))) {
            token.key = line.substr(pos, end - pos);
            pos = end + 1;
            // ReadValue needs a character to start on, so a missing value is refused here. name=""
            // passes, because the quote itself is that character.
            if (pos >= line.size() || IsBlank(line[pos])) {
                error = "no value after '" + token.key + "='";
                return false;
            }
        }
        if (!ReadValue(line, pos, token, error)) return false;
        tokens.push_back(token);
    }
}

std::string ColorText(COLORREF color)
{
    // Seven characters and the terminating zero fill the buffer exactly.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", GetRValue(color), GetGValue(color), GetBValue(color));
    return text;
}

// Numbers and colours come back as they were spelled in the script, since text keeps the source
// form. Strings regain their quotes, but their decoded characters are not escaped again.
std::string TokenText(const Token &token)
{
    std::string value = token.kind == Token::String ? "\"" + token.text + "\"" : token.text;
    return token.key.empty() ? value : token.key + "=" + value;
}
