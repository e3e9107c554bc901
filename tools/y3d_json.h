/*
 * Writes JSON straight to a C stream as the calls arrive, keeping nothing but the nesting state.
 * Values and opening brackets go through Key, which first lets Separate place the comma, space or
 * line break. Two stacks remember for each open level whether it is still empty and whether it
 * stays on one line. Callers must pair each Begin with its End, pass a key inside objects and a
 * null key inside arrays, and call Finish last.
 */
#pragma once
// Minimal streaming JSON emitter for the object-file dump: objects, arrays, commas and indentation.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace vi::tools {

class JsonWriter {
  public:
    explicit JsonWriter(FILE* out) : out_(out) {}

    void BeginObject(const char* key = nullptr) { Open(key, '{'); }
    void EndObject() { Close('}'); }
    void BeginArray(const char* key = nullptr, bool inlineItems = false) {
        // Open pushes the level as multi-line, so the flag is corrected afterwards on the level
        // just added.
        Open(key, '[');
        inline_.back() = inlineItems;
    }
    void EndArray() { Close(']'); }

    void Key(const char* key) {
        Separate();
        if (key) {
            String(key);
            std::fputs(": ", out_);
        }
    }
    void Str(const char* key, const std::string& v) {
        Key(key);
        String(v);
    }
    void U64(const char* key, uint64_t v) {
        Key(key);
        std::fprintf(out_, "%llu", static_cast<unsigned long long>(v));
    }
    void I64(const char* key, int64_t v) {
        Key(key);
        std::fprintf(out_, "%lld", static_cast<long long>(v));
    }
    void Bool(const char* key, bool v) {
        Key(key);
        std::fputs(v ? "true" : "false", out_);
    }
    // JSON has no hexadecimal numbers, so the value is written as a quoted string.
    void Hex(const char* key, uint32_t v) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "0x%08X", v);
        Str(key, buf);
    }
    // Finite floats with the shortest exact form; other values as their bit pattern.
    void Float(const char* key, float v) {
        Key(key);
        if (std::isfinite(v)) {
            std::fprintf(out_, "%.9g", static_cast<double>(v));
        } else {
            uint32_t bits;
            static_assert(sizeof bits == sizeof v);
            std::memcpy(&bits, &v, 4);
            std::fprintf(out_, "\"0x%08X\"", bits);
        }
    }
    void Finish() { std::fputc('\n', out_); }

  private:
    void Open(const char* key, char c) {
        // The key goes out before the push, so the comma and indentation are those of the parent
        // level.
        Key(key);
        std::fputc(c, out_);
        first_.push_back(true);
        inline_.push_back(false);
    }
    void Close(char c) {
        // Both flags are read before the pop, and the line break follows it, so the bracket lines
        // up with the parent. Empty containers close at once, as [] or {}.
        const bool wasEmpty = first_.back();
        const bool wasInline = inline_.back();
        first_.pop_back();
        inline_.pop_back();
        if (!wasEmpty && !wasInline)
            NewLine();
        std::fputc(c, out_);
    }
    // At the top level there is nothing to separate. Three inline items come out as [1, 2, 3],
    // with no space before the first.
    void Separate() {
        if (first_.empty())
            return;
        if (!first_.back())
            std::fputc(',', out_);
        if (inline_.back()) {
            if (!first_.back())
                std::fputc(' ', out_);
        } else {
            NewLine();
        }
        first_.back() = false;
    }
    void NewLine() {
        std::fputc('\n', out_);
        for (size_t i = 0; i < first_.size(); ++i)
            std::fputs("  ", out_);
    }
    void String(const std::string& s) {
        std::fputc('"', out_);
        for (unsigned char c : s) {
            if (c == '"' || c == '\\')
                std::fprintf(out_, "\\%c", c);
            else if (c < 0x20 || c >= 0x7F)
                std::fprintf(out_, "\\u%04x", c);
            else
                std::fputc(c, out_);
        }
        std::fputc('"', out_);
    }

    FILE* out_;
    // Grows and shrinks together with inline_; its length is the indentation depth.
    std::vector<bool> first_;
    std::vector<bool> inline_;
};

} // namespace vi::tools
