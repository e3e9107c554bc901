#pragma once
// Tokens of the two .x encodings. Separators (',' and ';') and comments are dropped; the binary lists of
// integers and floats come out one number a token.

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "formats/common/byte_reader.h"
#include "formats/xfile/xfile_reader.h"

namespace vi::xfile {

enum class Tok : uint8_t {
    kEnd,
    kError,    // the lexer's status says why
    kWord,     // a name; in text also every number
    kString,   // a quoted string, without its quotes
    kInt,      // binary integers
    kReal,     // binary floats
    kOpen,     // '{'
    kClose,    // '}'
    kGuid,     // a GUID
    kTemplate, // the template keyword
    kOther,    // template syntax: brackets, dots, type words
};

// One token by value. The text is a view into the lexer's input, so those bytes must outlive it,
// and a caller that keeps a name has to copy it. Only the binary lexer fills integer and real; in
// text a number stays a word until it is converted.
struct Token {
    Tok kind = Tok::kEnd;
    std::string_view text;
    uint32_t integer = 0;
    double real = 0;
};

class TextLexer {
  public:
    explicit TextLexer(std::span<const uint8_t> bytes) : bytes_(bytes), r_(bytes) {}

    Token Next() {
        Token t;
        // Separators, comments and words are scanned in a view of what remains, then consumed at once.
        const std::span<const uint8_t> rest = bytes_.subspan(r_.pos());
        size_t i = 0;
        for (;;) {
            while (i < rest.size() && (kClass[rest[i]] & kSeparator))
                ++i;
            if (i == rest.size()) {
                r_.skip(i);
                return t; // kEnd
            }
            if (rest[i] == '#' || CommentAt(rest, i)) {
                while (i < rest.size() && rest[i] != '\n')
                    ++i;
                continue;
            }
            break;
        }
        r_.skip(i);
        const uint8_t c = rest[i];
        if (c == '{' || c == '}') {
            r_.skip(1);
            t.kind = c == '{' ? Tok::kOpen : Tok::kClose;
            return t;
        }
        if (c == '<' || c == '"') {
            const uint8_t close = c == '<' ? '>' : '"';
            size_t n = 1;
            uint8_t q = 0;
            while (r_.peek_u8(q, n) && q != close)
                ++n;
            if (n == r_.remaining()) {
                status_ = XStatus::kTruncated;
                t.kind = Tok::kError;
                return t;
            }
            t.kind = c == '<' ? Tok::kGuid : Tok::kString;
            r_.skip(1);
            t.text = Take(n - 1);
            r_.skip(1);
            return t;
        }
        if (c == '>' || c == '[' || c == ']') {
            r_.skip(1);
            t.kind = Tok::kOther;
            return t;
        }
        size_t end = i;
        while (end < rest.size() && !(kClass[rest[end]] & kWordEnd) && !CommentAt(rest, end))
            ++end;
        t.text = Take(end - i);
        t.kind = IsTemplateKeyword(t.text) ? Tok::kTemplate : Tok::kWord;
        return t;
    }

    XStatus status() const { return status_; }
    size_t offset() const { return r_.pos(); }
    size_t remaining() const { return r_.remaining(); }
    // The fewest bytes one number takes.
    static constexpr size_t kNumberBytes = 1;

    // Judges by the first character alone, which is enough for the parser to tell surplus numbers
    // from the type name of a child object.
    static bool IsNumberWord(std::string_view w) {
        const char c = w.empty() ? 'x' : w[0];
        return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
    }
    static bool ToUint(const Token& t, uint32_t& v) {
        if (t.kind != Tok::kWord)
            return false;
        std::string_view w = t.text;
        // std::from_chars takes no leading plus sign, so it is removed first.
        if (!w.empty() && w[0] == '+')
            w.remove_prefix(1);
        const auto r = std::from_chars(w.data(), w.data() + w.size(), v);
        // The whole word must be used up: "12" passes, while "12.5" and "12x" stop early and are
        // refused. A minus sign or a value beyond 32 bits is refused too.
        return r.ec == std::errc() && r.ptr == w.data() + w.size();
    }
    static bool ToFloat(const Token& t, float& v) {
        if (t.kind != Tok::kWord)
            return false;
        std::string_view w = t.text;
        if (!w.empty() && w[0] == '+')
            w.remove_prefix(1);
        const auto r = std::from_chars(w.data(), w.data() + w.size(), v);
        // Out-of-range values come back as errors: they are no numbers a mesh can use.
        return r.ec == std::errc() && r.ptr == w.data() + w.size();
    }

  private:
    // Byte classes: white space and the separators ',' and ';' are skipped between tokens; white space and
    // punctuation end a word.
    static constexpr uint8_t kSeparator = 1, kWordEnd = 2;
    static constexpr std::array<uint8_t, 256> kClass = [] {
        std::array<uint8_t, 256> table{};
        for (uint8_t c : {' ', '\t', '\r', '\n', '\f', '\v'})
            table[c] = kSeparator | kWordEnd;
        for (uint8_t c : {',', ';'})
            table[c] = kSeparator | kWordEnd;
        for (uint8_t c : {'{', '}', '<', '>', '"', '#', '[', ']'})
            table[c] = kWordEnd;
        return table;
    }();

    // The keyword is matched without regard to case, as Direct3D's parser matches it.
    static bool IsTemplateKeyword(std::string_view w) {
        constexpr std::string_view kKeyword = "template";
        if (w.size() != kKeyword.size())
            return false;
        for (size_t i = 0; i < w.size(); ++i)
            if ((w[i] | 0x20) != kKeyword[i])
                return false;
        return true;
    }
    // A "//" comment starting at byte k of the view.
    static bool CommentAt(std::span<const uint8_t> view, size_t k) {
        return view[k] == '/' && k + 1 < view.size() && view[k + 1] == '/';
    }
    // The next n bytes as text, consumed.
    std::string_view Take(size_t n) {
        std::span<const uint8_t> v;
        r_.view(n, v);
        return {reinterpret_cast<const char*>(v.data()), v.size()};
    }

    std::span<const uint8_t> bytes_;
    fmt::ByteReader r_;
    XStatus status_ = XStatus::kOk;
};

class BinaryLexer {
  public:
    BinaryLexer(std::span<const uint8_t> bytes, bool doubles) : r_(bytes), doubles_(doubles) {}

    Token Next() {
        Token t;
        // Inside a list there are no token numbers, only raw values, so this branch has to come
        // before any token is read. A list of three integers gives three kInt tokens over three
        // calls.
        if (list_left_) {
            --list_left_;
            if (list_real_) {
                if (doubles_) {
                    r_.f64(t.real);
                } else {
                    float f = 0;
                    r_.f32(f);
                    t.real = f;
                }
                t.kind = Tok::kReal;
            } else {
                r_.u32(t.integer);
                t.kind = Tok::kInt;
            }
            return t; // the list's length was checked against the bytes when it began
        }
        for (;;) {
            if (r_.at_end())
                return t; // kEnd
            // Kept so that an error can be reported at the start of the record instead of
            // somewhere within it.
            const size_t start = r_.pos();
            uint16_t token = 0;
            r_.u16(token);
            uint32_t count = 0;
            std::span<const uint8_t> view;
            switch (token) {
            case 1: // name
            case 2: // string
                if (!r_.u32(count) || !r_.view(count, view))
                    return Error(start, XStatus::kTruncated);
                t.kind = token == 1 ? Tok::kWord : Tok::kString;
                t.text = std::string_view(reinterpret_cast<const char*>(view.data()), view.size());
                if (token == 2)
                    SkipStringTerminator();
                return t;
            case 3:
                if (!r_.u32(t.integer))
                    return Error(start, XStatus::kTruncated);
                t.kind = Tok::kInt;
                return t;
            case 5:
                if (!r_.skip(16))
                    return Error(start, XStatus::kTruncated);
                t.kind = Tok::kGuid;
                return t;
            case 6:
            case 7: {
                // Integers take 4 bytes in either case; only the float list follows the float size
                // named in the file header.
                const size_t each = token == 6 ? 4 : (doubles_ ? 8 : 4);
                if (!r_.u32(count))
                    return Error(start, XStatus::kTruncated);
                // Dividing what remains, rather than multiplying the count, cannot overflow. With
                // 20 bytes left and 8-byte floats, a count of 2 passes and 3 fails.
                if (count > r_.remaining() / each)
                    return Error(start, XStatus::kTruncated);
                // An empty list gives no token. Going round the loop keeps a long run of them from
                // nesting calls of Next.
                if (count == 0)
                    continue;
                list_left_ = count;
                list_real_ = token == 7;
                return Next();
            }
            case 10:
                t.kind = Tok::kOpen;
                return t;
            case 11:
                t.kind = Tok::kClose;
                return t;
            case 19: // comma
            case 20: // semicolon
                continue;
            case 31:
                t.kind = Tok::kTemplate;
                return t;
            default:
                if ((token >= 12 && token <= 18) || (token >= 40 && token <= 53)) {
                    t.kind = Tok::kOther;
                    return t;
                }
                if (!r_.ok())
                    return Error(start, XStatus::kTruncated);
                return Error(start, XStatus::kMalformed);
            }
        }
    }

    XStatus status() const { return status_; }
    size_t offset() const { return r_.pos(); }
    size_t remaining() const { return r_.remaining(); }
    // A lower bound: 8-byte floats take more, which makes the parser's check of counts looser but
    // still valid.
    static constexpr size_t kNumberBytes = 4;

    // The arrays of a binary file come as lists of numbers: the parser takes what is left of the current
    // list in one go rather than a token a number. Numbers of the list not yet taken:
    size_t ListLeft() const { return list_left_; }
    // Up to n of them as floats (an integer list converts as ToFloat does); as many Next calls would.
    size_t TakeReals(float* out, size_t n) {
        const size_t k = std::min<size_t>(n, list_left_);
        const size_t each = list_real_ && doubles_ ? 8 : 4;
        std::span<const uint8_t> bytes;
        r_.view(k * each, bytes); // within the bytes: the list's length was checked when it began
        const uint8_t* p = bytes.data();
        for (size_t i = 0; i < k; ++i) {
            if (!list_real_)
                out[i] = float(fmt::ByteReader::load_le<uint32_t>(p + 4 * i));
            else if (doubles_)
                out[i] = float(std::bit_cast<double>(fmt::ByteReader::load_le<uint64_t>(p + 8 * i)));
            else
                out[i] = float(double(std::bit_cast<float>(fmt::ByteReader::load_le<uint32_t>(p + 4 * i))));
        }
        list_left_ -= uint32_t(k);
        return k;
    }
    // Up to n integers; none from a list of floats (those are no integers to the parser).
    size_t TakeInts(uint32_t* out, size_t n) {
        if (list_real_)
            return 0;
        const size_t k = std::min<size_t>(n, list_left_);
        std::span<const uint8_t> bytes;
        r_.view(k * 4, bytes);
        for (size_t i = 0; i < k; ++i)
            out[i] = fmt::ByteReader::load_le<uint32_t>(bytes.data() + 4 * i);
        list_left_ -= uint32_t(k);
        return k;
    }
    // Puts the last k numbers taken back into the list.
    void GiveBack(size_t k) {
        const size_t each = list_real_ && doubles_ ? 8 : 4;
        r_.seek(r_.pos() - k * each);
        list_left_ += uint32_t(k);
    }

    // Binary numbers arrive as kInt or kReal, so a word here is a name even if it begins with a
    // digit.
    static bool IsNumberWord(std::string_view) { return false; }
    static bool ToUint(const Token& t, uint32_t& v) {
        if (t.kind != Tok::kInt)
            return false;
        v = t.integer;
        return true;
    }
    // Accepts integer tokens as well, so a whole number stored as an integer can stand where a
    // float is wanted.
    static bool ToFloat(const Token& t, float& v) {
        if (t.kind == Tok::kReal)
            v = float(t.real);
        else if (t.kind == Tok::kInt)
            v = float(t.integer);
        else
            return false;
        return true;
    }

  private:
    // Moves back to the start of the failed record, so that offset names the record and not the
    // point where reading gave up.
    Token Error(size_t at, XStatus status) {
        r_.seek(at);
        status_ = status;
        Token t;
        t.kind = Tok::kError;
        return t;
    }
    // A string ends with a comma or semicolon token, written as a word or as a double word.
    void SkipStringTerminator() {
        // The main loop would drop the 16-bit separator by itself, but the zero upper half of a
        // 32-bit one would be read as token 0, which is malformed. Taking that zero here cannot
        // swallow a real token, since no token has the number 0.
        uint16_t next = 0;
        if (r_.remaining() >= 2 &&
            (next = fmt::ByteReader::load_le<uint16_t>(r_.cursor()), next == 19 || next == 20)) {
            r_.skip(2);
            if (r_.remaining() >= 2 && fmt::ByteReader::load_le<uint16_t>(r_.cursor()) == 0)
                r_.skip(2);
        }
    }

    fmt::ByteReader r_;
    bool doubles_;
    // Values still to come from the list being read; zero means that the next bytes are a token
    // number.
    uint32_t list_left_ = 0;
    bool list_real_ = false;
    XStatus status_ = XStatus::kOk;
};

} // namespace vi::xfile
