// replay.cpp: reading and writing replay files.
#include "replay.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <type_traits>
#include <filesystem>

#include "text_files.hpp"

namespace {

// The first word of every replay. Reader::magic compares with it, while replay_header_text writes
// the same word as literal text, so the two must change together.
constexpr std::string_view MAGIC = "brenk-replay";
// The reader accepts this version alone. The header writer and the messages spell out the 1
// themselves, so a new version has to be changed there too.
constexpr int VERSION = 1;
// Fractions use integers a float holds exactly.
constexpr int64_t MAX_FRACTION_TERM = 1 << 24;

// The shortest frame line, "1 0 0 0 0" and its line feed.
constexpr size_t MIN_FRAME_LINE_BYTES = 10;

// A frame's clock reading: "clock=NANOSECONDS".
constexpr std::string_view CLOCK_PREFIX = "clock=";
constexpr const char *CLOCK_TOO_FAR = "the frame times take the clock past 2^62 nanoseconds (146 years)";
constexpr const char *SENSITIVITY_TWICE = "\"save\" holds the sensitivity: a replay has \"sensitivity\" or \"save\"";

// "\"save\" takes the sensitivity, the frame-rate cap, the progress code and the volume".
const std::string SAVE_LINE_FORM = [] {
    // The names come from the same list that Reader::save and replay_header_text expand, so the
    // message follows the fields and their order when the list changes.
    const char *const names[] = {
#define BRENK_SAVE_FIELD(type, field, key, initial, what) what,
#include "save_fields.inc"
    };
    std::string text = "\"save\" takes";
    // The separator depends on the position: a space before the first name, " and " before the
    // last, ", " between. Four names a, b, c, d give " a, b, c and d".
    for (size_t i = 0; i < std::size(names); ++i)
        text += std::string(i == 0 ? " " : i + 1 < std::size(names) ? ", " : " and ") + names[i];
    return text;
}();

// Indexed by the numeric value of Outcome, both when reading (parse_outcome) and when writing
// (outcome_name). The order and the count of five must match the enum.
const char *const outcome_names[] = {"passed", "failed", "finished", "died", "unfinished"};

// A carriage return counts as blank, so a file with CR LF line ends reads the same as one with
// plain line feeds.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// The next word of `rest`, which then holds what follows it; false at the end.
bool next_word(std::string_view &rest, std::string_view &word) {
    size_t at = 0;
    while (at < rest.size() && is_blank(rest[at])) at++;
    size_t end = at;
    while (end < rest.size() && !is_blank(rest[end])) end++;
    // Both results are views into the caller's text, nothing is copied, so that text must outlive
    // them. With "  a b" the word is "a" and the rest " b"; on a line of blanks both end up empty.
    word = rest.substr(at, end - at);
    rest = rest.substr(end);
    return !word.empty();
}

// The words of a line, its comment left out. Only the first few are held; a
// line may be megabytes of words, and those after them are read one by one
// (from_word).
constexpr size_t HELD_WORDS = 8;
// A split line: the first words by index, the rest by walking the line again. The count covers
// them all, so checks of a line's length hold even when most of its words are not held.
struct Words {
    std::string_view line; // without its comment
    std::array<std::string_view, HELD_WORDS> held{};
    size_t count = 0; // every word of the line

    size_t size() const { return count; }
    bool empty() const { return count == 0; }
    // A word past the held ones reads as empty, even when the line has it. Code that indexes must
    // stay below HELD_WORDS, and what may run longer, such as keys or outcomes, goes through
    // from_word.
    std::string_view operator[](size_t i) const { return i < HELD_WORDS ? held[i] : std::string_view{}; }
    // The line from word `skip` on, for next_word.
    std::string_view from_word(size_t skip) const {
        // Walks from the start of the line on each call, so call it once and go on with next_word.
        // If the line has fewer words than `skip`, the result is empty.
        std::string_view rest = line, word;
        for (size_t i = 0; i < skip && next_word(rest, word); ++i) {
        }
        return rest;
    }
};

Words words_of(std::string_view line) {
    // A '#' starts the comment wherever it stands, also in the middle of a word: "start level 3#x"
    // is three words, the last one "3".
    if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    Words words;
    words.line = line;
    std::string_view word;
    while (next_word(line, word)) {
        if (words.count < HELD_WORDS) words.held[words.count] = word;
        words.count++;
    }
    return words;
}

#ifdef __EMSCRIPTEN__
// The web build's C++ library has std::from_chars and std::to_chars for
// integers only. These take their place for floating point with the same
// results: the C library's correctly rounded reading, and the shortest text
// that reads back to the same value, in the shorter of the plain and the
// exponent forms (the plain one on a tie), as std::to_chars writes it.
template <typename T> T read_number(const char *text, char **end) {
    // A float is read by strtof directly. Reading a double and narrowing it would round twice and
    // could land on a neighbouring float.
    if constexpr (std::is_same_v<T, float>)
        return std::strtof(text, end);
    else
        return std::strtod(text, end);
}

// `text` as a whole, in the form std::from_chars takes (hex: without "0x").
template <typename T> bool chars_to_number(std::string_view text, T &value, bool hex) {
    // The C functions skip leading blanks and take a '+', which std::from_chars does not, so these
    // are refused before the call.
    if (text.empty() || text[0] == ' ' || text[0] == '+' || text.find_first_of(" \t\n") != std::string_view::npos)
        return false;
    const bool negative = text[0] == '-';
    std::string_view body = negative ? text.substr(1) : text;
    // The one minus sign is already taken off, so a second sign here is malformed.
    if (body.empty() || body[0] == '-' || body[0] == '+') return false;
    const bool prefixed = body.size() > 1 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X');
    if (prefixed && !hex) return false; // std::from_chars reads "0x1" as a 0 with "x1" left
    // A terminated copy is needed because the C functions read up to a NUL and the token is a view
    // into a longer text. The "0x" put back in front makes them read the hex form.
    std::string whole = std::string(negative ? "-" : "") + (hex ? "0x" : "") + std::string(body);
    char *end = nullptr;
    const T v = read_number<T>(whole.c_str(), &end);
    // Anything left unread refuses the token, so "1.5x" is not taken as 1.5. `value` is written
    // only after this check.
    if (end != whole.c_str() + whole.size()) return false;
    value = v;
    return true;
}

// Reads a token only if the number takes up all of it. The integer branch may already have written
// `value` when it returns false: "12x" stores 12 and is then refused.
template <typename T> bool parse_whole(std::string_view token, T &value) {
    if (token.empty() || token[0] == '+') return false;
    if constexpr (std::is_floating_point_v<T>) {
        return chars_to_number(token, value, false);
    } else {
        auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
        return ec == std::errc{} && end == token.data() + token.size();
    }
}

template <typename T> std::string shortest_text(T value) {
    // NaN and infinity must leave here: their printed form has no exponent, and the search for 'e'
    // below would find nothing.
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    const bool negative = std::signbit(value);
    const T magnitude = negative ? -value : value;
    // Zero is written by hand to keep its sign, so that -0 reads back as -0.
    if (magnitude == 0) return negative ? "-0" : "0";
    // The fewest significant digits that read back to the value.
    constexpr int max_digits = std::is_same_v<T, float> ? 9 : 17;
    char sci[64];
    // Tries one more digit at a time until the text reads back to the same value. Nine digits
    // always do for a float and seventeen for a double, so the loop ends with a text that fits.
    for (int digits = 1; digits <= max_digits; ++digits) {
        std::snprintf(sci, sizeof sci, "%.*e", digits - 1, static_cast<double>(magnitude));
        if (read_number<T>(sci, nullptr) == magnitude) break;
    }
    // sci is "d.ddde[+-]XX": its digits and exponent.
    std::string mantissa(sci, std::strchr(sci, 'e'));
    const int exponent = std::atoi(std::strchr(sci, 'e') + 1);
    std::string digits;
    for (char c : mantissa)
        if (c != '.') digits += c;
    std::string exponent_form = digits.substr(0, 1);
    if (digits.size() > 1) exponent_form += "." + digits.substr(1);
    char exp_text[16];
    std::snprintf(exp_text, sizeof exp_text, "e%c%02d", exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
    exponent_form += exp_text;
    std::string plain;
    // Places the decimal point among the digits. 12.5 has digits "125" and exponent 1, so the
    // point comes after two of them; 0.001 has digit "1" and exponent -3, so point is -2 and two
    // zeros go in after "0.".
    const int point = exponent + 1; // digits before the decimal point
    if (point <= 0)
        plain = "0." + std::string(static_cast<size_t>(-point), '0') + digits;
    else if (static_cast<size_t>(point) >= digits.size())
        plain = digits + std::string(static_cast<size_t>(point) - digits.size(), '0');
    else
        plain = digits.substr(0, static_cast<size_t>(point)) + "." + digits.substr(static_cast<size_t>(point));
    // On equal length the plain form wins: 0.001 ties with "1e-03" at five characters and stays
    // plain, while 0.0001 takes six and becomes "1e-04".
    const std::string &shorter = exponent_form.size() < plain.size() ? exponent_form : plain;
    return (negative ? "-" : "") + shorter;
}
#else
// Reads a token only if the number takes up all of it, with no plus sign. `value` may already be
// changed when this returns false: "12x" stores 12 and is then refused.
template <typename T> bool parse_whole(std::string_view token, T &value) {
    if (token.empty() || token[0] == '+') return false;
    auto [end, ec] = std::from_chars(token.data(), token.data() + token.size(), value);
    return ec == std::errc{} && end == token.data() + token.size();
}

// Without a format argument std::to_chars writes the fewest digits that read back to the same
// value, so writing a replay and reading it again does not shift a number.
template <typename T> std::string shortest_text(T value) {
    char text[64];
    auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    (void)ec;
    return std::string(text, end);
}
#endif

// std::from_chars also reads "inf" and "nan", which is why the finite check follows.
bool parse_double(std::string_view token, double &value) { return parse_whole(token, value) && std::isfinite(value); }

// A save field's value in a "save" line: a float in the replay's forms, or a whole number.
bool parse_save_value(std::string_view token, float &value) { return parse_replay_float(token, value); }
// This overload and the float one are chosen by the type of the save field when the field list is
// expanded. A field of another type needs its own pair of reading and writing functions.
bool parse_save_value(std::string_view token, int32_t &value) { return parse_whole(token, value); }
std::string save_value_text(float value) { return format_replay_float(value); }
std::string save_value_text(int32_t value) { return std::to_string(value); }

// Appended piece by piece: GCC 12 at -O3 wrongly flags a literal + a temporary (-Wrestrict).
std::string in_quotes(std::string_view token, size_t max_bytes = MAX_ECHO_BYTES) {
    std::string out = "\"";
    out += echo_text(token, max_bytes);
    out += '"';
    return out;
}

// What the clock advances by in a frame without a reading, as the backends
// advance it: the frame time rounded to whole nanoseconds.
double frame_time_ns(float dt) { return static_cast<double>(dt) * 1e9 + 0.5; }

// Names match exactly, case included. The index found becomes the enum value, so this relies on
// the order of outcome_names.
bool parse_outcome(std::string_view token, Outcome &outcome) {
    for (int i = 0; i < 5; ++i)
        if (token == outcome_names[i]) {
            outcome = static_cast<Outcome>(i);
            return true;
        }
    return false;
}

bool parse_button(std::string_view token, Button &button) {
    for (int b = 0; b < BUTTON_COUNT; ++b)
        if (token == button_names[b]) {
            button = static_cast<Button>(b);
            return true;
        }
    return false;
}

// The header's state while it is read.
struct HeaderSeen {
    // Most flags refuse a second line of their kind. `sensitivity` and `save` also exclude each
    // other, and `frames` switches line_of from header lines to frame lines for the rest of the
    // text.
    bool magic = false, start = false, sensitivity = false, save = false, expect = false, frames = false, aim = false,
         hand = false, document = false;
};

constexpr size_t DOCUMENT_HASH_DIGITS = 16;

// Reads one replay, line by line. parse_replay sets `line` and `bytes_left` and hands each line to
// line_of, which picks the method for it; that method fills `replay` or ends the reading through
// fail. `frames` and `clock_ns` are running totals over the spans so far, so lines must come in
// file order and each only once.
struct Reader {
    Replay &replay;
    ReplayError &error;
    int line = 0;
    HeaderSeen seen;
    int64_t frames = 0;
    int64_t clock_ns = 0;  // what the clock reads after the frames so far
    size_t bytes_left = 0; // of the text, from the line being read on

    // Returns false so that a check can report and leave in one statement. The line number is the
    // one parse_replay has counted to.
    bool fail(std::string message) {
        error.line = line;
        error.message = std::move(message);
        return false;
    }

    bool magic(const Words &t) {
        int version = 0;
        if (t.size() != 2 || t[0] != MAGIC) return fail("a replay begins with \"brenk-replay 1\"");
        if (!parse_whole(t[1], version) || version != VERSION)
            return fail("unknown replay version " + in_quotes(t[1]) + "; this reader knows version 1");
        seen.magic = true;
        return true;
    }

    // The number of words is part of each form. A path holding blanks splits into more words than
    // "file" allows and is refused.
    bool start(const Words &t) {
        if (seen.start) return fail("a second \"start\" line");
        ReplayStart &s = replay.start;
        if (t.size() == 2 && t[1] == "title") {
            s.kind = StartKind::title;
        } else if (t.size() == 3 && t[1] == "level") {
            if (!parse_whole(t[2], s.level) || s.level < 0 || s.level >= LEVEL_COUNT)
                return fail("the level is a row of the level table, 0 to " + std::to_string(LEVEL_COUNT - 1) +
                            ", not " + in_quotes(t[2]));
            s.kind = StartKind::level;
        } else if (t.size() == 4 && t[1] == "file") {
            if (!parse_double(t[3], s.pass_time) || s.pass_time < 0)
                return fail("the pass time is seconds, a number of 0 or more, not " + in_quotes(t[3]));
            s.kind = StartKind::file;
            s.file = std::string(t[2]);
        } else {
            return fail("\"start\" takes \"title\", \"level N\" or \"file PATH PASS_TIME\"");
        }
        seen.start = true;
        return true;
    }

    // The value goes into the save, but save_given stays false, so replay_header_text writes it
    // back as a "sensitivity" line.
    bool sensitivity(const Words &t) {
        if (seen.sensitivity) return fail("a second \"sensitivity\" line");
        if (seen.save) return fail(SENSITIVITY_TWICE);
        if (t.size() != 2 || !parse_replay_float(t[1], replay.save.sensitivity))
            return fail("\"sensitivity\" takes one finite number");
        seen.sensitivity = true;
        return true;
    }

    // "save SENSITIVITY TARGET_FPS PROGRESS_CODE VOLUME": the save's fields in its file's order.
    bool save(const Words &t) {
        if (seen.save) return fail("a second \"save\" line");
        if (seen.sensitivity) return fail(SENSITIVITY_TWICE);
        // Counts the words used, with word 0 being "save". Each expansion below steps to the next
        // word and reads it into the next field; the first failure stops all later reads. The
        // check afterwards also refuses extra words, since `at` must then be the last one.
        size_t at = 0;
        bool read = true;
#define BRENK_SAVE_FIELD(type, field, key, initial, what)                                                              \
    read = read && ++at < t.size() && parse_save_value(t[at], replay.save.field);
#include "save_fields.inc"
        if (!read || at + 1 != t.size()) return fail(SAVE_LINE_FORM);
        replay.save_given = true;
        seen.save = true;
        return true;
    }

    bool aim(const Words &t) {
        if (seen.aim) return fail("a second \"aim\" line");
        Vector2 &offset = replay.aim_offset;
        if (t.size() != 3 || !parse_replay_float(t[1], offset.x) || !parse_replay_float(t[2], offset.y) ||
            std::fabs(offset.x) > MAX_INPUT_MAGNITUDE || std::fabs(offset.y) > MAX_INPUT_MAGNITUDE)
            return fail("\"aim\" takes two numbers within a million, the aim offset X Y");
        replay.carry_aim = true;
        seen.aim = true;
        return true;
    }

    bool hand(const Words &t) {
        if (seen.hand) return fail("a second \"hand\" line");
        if (t.size() != 2 || t[1] != "landed") return fail("\"hand\" takes \"landed\"");
        replay.hand_landed = true;
        seen.hand = true;
        return true;
    }

    bool document(const Words &t) {
        if (seen.document) return fail("a second \"document\" line");
        const bool digits = t.size() == 2 && t[1].size() == DOCUMENT_HASH_DIGITS &&
                            t[1].find_first_not_of("0123456789abcdef") == std::string_view::npos;
        // The digits are checked before the conversion, so its result needs no check: 16 hex
        // digits are exactly 64 bits and cannot overflow. Capitals are refused, and
        // replay_header_text writes small letters.
        if (!digits) return fail("\"document\" takes the level document's hash, 16 hex digits");
        std::from_chars(t[1].data(), t[1].data() + t[1].size(), replay.document_hash, 16);
        replay.has_document_hash = true;
        seen.document = true;
        return true;
    }

    bool expect(const Words &t) {
        Expectation &e = replay.expect;
        // Any "expect" line meets the header's need for one. "any" adds no check, while "runs" and
        // "progress" may both be given, once each.
        seen.expect = true;
        if (t.size() == 2 && t[1] == "any") return true;
        if (t.size() >= 2 && t[1] == "progress") {
            if (e.check_progress) return fail("a second \"expect progress\" line");
            if (t.size() != 3 || !parse_whole(t[2], e.progress_code))
                return fail("\"expect progress\" takes one progress code");
            e.check_progress = true;
            return true;
        }
        if (t.size() >= 2 && t[1] == "runs") {
            if (e.check_runs) return fail("a second \"expect runs\" line");
            e.check_runs = true;
            // An outcome and the space before it take at least five bytes.
            e.runs.reserve(std::min(t.size() - 2, t.line.size() / 5 + 1));
            std::string_view rest = t.from_word(2), word;
            while (next_word(rest, word)) {
                ExpectedRun run;
                // "passed@812" splits into the outcome "passed" and 812 frames. Without an '@' the
                // count keeps its default, and replay_header_text writes a count only when it is 0
                // or more.
                if (size_t at = word.find('@'); at != std::string_view::npos) {
                    if (!parse_whole(word.substr(at + 1), run.frames) || run.frames < 0)
                        return fail("the frames after '@' are a count, in " + in_quotes(word));
                    word = word.substr(0, at);
                }
                if (!parse_outcome(word, run.outcome))
                    return fail("unknown outcome " + in_quotes(word) +
                                "; outcomes are passed, failed, finished, died and unfinished");
                // "expect runs" with no outcome after it is accepted: the list stays empty and
                // check_runs is set.
                e.runs.push_back(run);
            }
            return true;
        }
        return fail("\"expect\" takes \"any\", \"runs OUTCOME...\" or \"progress CODE\"");
    }

    // One line becomes one span: COUNT frames that share the same input. "3 1/60 0 0 0" is three
    // frames of a sixtieth of a second with no button pressed and no clock reading.
    bool frame(const Words &t) {
        if (t.size() < 5) return fail("a frame line is COUNT DT MOUSE_X MOUSE_Y WHEEL [KEY...]");
        FrameSpan span;
        if (!parse_whole(t[0], span.count) || span.count < 1)
            return fail("the frame count is a whole number of 1 or more, not " + in_quotes(t[0]));
        // Compared with the room left rather than by adding first, so a huge count is refused
        // before it enters the sum.
        if (span.count > MAX_REPLAY_FRAMES - frames)
            return fail("more than " + std::to_string(MAX_REPLAY_FRAMES) + " frames in all");
        FrameInput &in = span.input;
        // Written as "not at least 0" so that a NaN would be refused too.
        if (!parse_replay_float(t[1], in.dt) || !(in.dt >= 0.0f))
            return fail("the frame time is seconds, a finite number of 0 or more, not " + in_quotes(t[1]));
        float *values[3] = {&in.mouse.x, &in.mouse.y, &in.wheel};
        const char *what[3] = {"mouse x", "mouse y", "wheel"};
        for (int i = 0; i < 3; ++i) {
            if (!parse_replay_float(t[2 + i], *values[i]) || std::fabs(*values[i]) > MAX_INPUT_MAGNITUDE)
                return fail(std::string("the ") + what[i] + " is a number within a million, not " +
                            in_quotes(t[2 + i]));
        }
        // Keys and the clock reading may come in any order after the five numbers, and their
        // number has no fixed limit, so they are read from the line itself.
        std::string_view rest = t.from_word(5), word;
        while (next_word(rest, word)) {
            if (word.starts_with(CLOCK_PREFIX)) {
                if (in.has_clock) return fail("a second clock reading in one frame line");
                if (!parse_whole(word.substr(CLOCK_PREFIX.size()), in.clock_ns) || in.clock_ns < 0 ||
                    in.clock_ns >= MAX_CLOCK_NS)
                    return fail("the clock reads whole nanoseconds, 0 or more and below " +
                                std::to_string(MAX_CLOCK_NS) + ", not " + in_quotes(word));
                in.has_clock = true;
                continue;
            }
            Button b;
            if (!parse_button(word, b)) return fail("unknown key or button " + in_quotes(word));
            // Buttons are bits, so naming one twice in a line has the same effect as naming it
            // once.
            press_bit(in, b);
        }
        // This call also moves the running clock on, so it must be made exactly once for a span,
        // and in file order.
        if (!clock_stays_within(span)) return fail(CLOCK_TOO_FAR);
        frames += span.count;
        // Room for as many spans as the rest of the text can hold, at once:
        // growing by doubling would hold twice the spans at its peak.
        if (replay.frames.empty())
            replay.frames.reserve(
                std::min(bytes_left / MIN_FRAME_LINE_BYTES + 1, static_cast<size_t>(MAX_REPLAY_FRAMES)));
        replay.frames.push_back(span);
        return true;
    }

    static void press_bit(FrameInput &in, Button b) { in.pressed |= 1u << b; }

    // The clock after the span, as the game would read it, below MAX_CLOCK_NS.
    // A frame time no clock holds is refused with a reading too: the
    // backends count the frame time in nanoseconds all the same.
    bool clock_stays_within(const FrameSpan &span) {
        // The cast to integer below drops the fraction, which together with the half added in
        // frame_time_ns rounds to nearest. A frame time of 0.001 gives 1000000 ns.
        const double step = frame_time_ns(span.input.dt);
        // Must come before the cast: turning a double that is too large into an int64_t is
        // undefined.
        if (step >= static_cast<double>(MAX_CLOCK_NS)) return false;
        if (span.input.has_clock) {
            // The reading replaces the running clock, and the span's frame times do not add to it.
            // After "clock=5000", one frame of 0.001 s without a reading brings the clock to
            // 1005000.
            clock_ns = span.input.clock_ns; // every frame of the span reads it
            return true;
        }
        const int64_t step_ns = static_cast<int64_t>(step);
        // Dividing the room left avoids a product that could overflow. The test for a step above 0
        // keeps a frame time of 0 from dividing by zero; such a span leaves the clock where it is.
        if (step_ns > 0 && span.count > (MAX_CLOCK_NS - 1 - clock_ns) / step_ns) return false;
        clock_ns += span.count * step_ns;
        return true;
    }

    bool line_of(std::string_view text) {
        const Words t = words_of(text);
        // Blank and comment lines are allowed everywhere, even before the first header line;
        // parse_replay still counts them in its line numbers.
        if (t.empty()) return true;
        // The order of these tests matters. After "frames" each line is a frame line, and until
        // the magic line is read no other header line is considered. The remaining header lines
        // may come in any order.
        if (seen.frames) return frame(t);
        if (!seen.magic) return magic(t);
        if (t[0] == "start") return start(t);
        if (t[0] == "sensitivity") return sensitivity(t);
        if (t[0] == "save") return save(t);
        if (t[0] == "expect") return expect(t);
        if (t[0] == "aim") return aim(t);
        if (t[0] == "hand") return hand(t);
        if (t[0] == "document") return document(t);
        if (t[0] == "frames") {
            // The required lines are checked here, at the end of the header, because their order
            // is free until then.
            if (t.size() != 1) return fail("\"frames\" stands alone on its line");
            if (!seen.start) return fail("no \"start\" line before \"frames\"");
            if (!seen.sensitivity && !seen.save) return fail("no \"sensitivity\" or \"save\" line before \"frames\"");
            if (!seen.expect) return fail("no \"expect\" line before \"frames\"");
            seen.frames = true;
            return true;
        }
        return fail("unknown header line " + in_quotes(t[0]) +
                    "; the header has \"start\", \"sensitivity\" or \"save\", \"expect\" and then \"frames\"");
    }
};

} // namespace

// Makes text from a file fit for a one-line message: bytes outside printable ASCII become \x and
// two hex digits, a line feed "\x0a". The limit counts bytes of the input, so the output can be up
// to four times as long, plus the note with the full size when text was cut.
std::string echo_text(std::string_view text, size_t max_bytes) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    const std::string_view shown = text.substr(0, max_bytes);
    for (const char c : shown) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7f) {
            out += c;
        } else {
            out += "\\x";
            out += hex[byte >> 4];
            out += hex[byte & 15];
        }
    }
    if (shown.size() < text.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

std::string echo_path(std::string_view path) { return echo_text(path, MAX_PATH_ECHO_BYTES); }

const char *outcome_name(Outcome outcome) { return outcome_names[static_cast<int>(outcome)]; }

// Takes a fraction ("1/120"), a hex float ("0x1.8p-1" is 0.75) or a decimal. `value` is written
// only on success.
bool parse_replay_float(std::string_view token, float &value) {
    if (token.empty() || token[0] == '+') return false;
    if (size_t slash = token.find('/'); slash != std::string_view::npos) {
        int64_t a = 0, b = 0;
        if (!parse_whole(token.substr(0, slash), a) || !parse_whole(token.substr(slash + 1), b)) return false;
        // The sign belongs to the numerator: "-1/120" is read, "1/-120" and a denominator of 0 are
        // refused. Within the limit both terms convert exactly, so the division is the only
        // rounding.
        if (b < 1 || b > MAX_FRACTION_TERM || a > MAX_FRACTION_TERM || a < -MAX_FRACTION_TERM) return false;
        value = static_cast<float>(a) / static_cast<float>(b);
        return true;
    }
    bool negative = token[0] == '-';
    std::string_view body = negative ? token.substr(1) : token;
    float v = 0;
    // A bare "0x" is too short for this branch and falls to the decimal one, where the 0 is read
    // and the left-over "x" refuses it.
    if (body.size() > 2 && body[0] == '0' && (body[1] == 'x' || body[1] == 'X')) {
        body = body.substr(2);
        if (body.empty() || body[0] == '-' || body[0] == '+') return false;
#ifdef __EMSCRIPTEN__
        if (!chars_to_number(body, v, true)) return false;
#else
        auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), v, std::chars_format::hex);
        if (ec != std::errc{} || end != body.data() + body.size()) return false;
#endif
    } else {
        // The sign is already taken off and std::from_chars would accept another minus, so "--1"
        // would read as 1 without this check.
        if (body.empty() || body[0] == '-' || body[0] == '+') return false;
#ifdef __EMSCRIPTEN__
        if (!chars_to_number(body, v, false)) return false;
#else
        auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), v, std::chars_format::general);
        if (ec != std::errc{} || end != body.data() + body.size()) return false;
#endif
    }
    // The conversions accept "inf" and "nan"; a replay does not.
    if (!std::isfinite(v)) return false;
    value = negative ? -v : v;
    return true;
}

// A fraction is used only when the same float division gives exactly this value, and
// parse_replay_float repeats that division, so it reads back unchanged. 0.5 becomes "1/2"; 1, 0
// and negative values go on to shortest_text.
std::string format_replay_float(float value) {
    // Common frame times read best as fractions.
    for (int n = 1; n <= 1000; ++n)
        if (value == 1.0f / static_cast<float>(n) && n > 1) return "1/" + std::to_string(n);
    return shortest_text(value);
}

bool parse_replay(std::string_view text, Replay &replay, ReplayError &error) {
    // Starts from an empty replay, so nothing of an earlier one is left over. After a failure it
    // holds whatever was read up to the bad line.
    replay = Replay{};
    Reader reader{replay, error, 0, HeaderSeen{}, 0, 0, 0};
    size_t at = 0;
    // The end position itself is included: a text that ends in a line feed takes one more turn
    // with an empty rest, which leaves cut_line unset and ends the loop.
    while (at <= text.size()) {
        size_t end = text.find('\n', at);
        reader.line++;
        reader.bytes_left = text.size() - at;
        if (end == std::string_view::npos) {
            // The text ends in this line. Without its line feed it may be cut
            // anywhere ("120" as "12"), so it is left out, not guessed at.
            if (!words_of(text.substr(at)).empty()) replay.cut_line = reader.line;
            break;
        }
        if (!reader.line_of(text.substr(at, end - at))) return false;
        at = end + 1;
    }
    if (!reader.seen.frames) {
        error.line = 0;
        if (!reader.seen.magic)
            error.message = "empty: a replay begins with \"brenk-replay 1\"";
        else
            error.message = "the header never ends: no \"frames\" line";
        if (replay.cut_line > 0) error.message += " (the last line has no line feed: left out)";
        return false;
    }
    return true;
}

namespace {

// Whether the level document's path, as written, stays in the replay's
// folder: relative, without "..". Links are checked on the opening itself.
bool stays_in_folder(const std::string &file, std::string &reason) {
    const std::filesystem::path relative(file);
    // The root name is checked separately because a Windows path such as "C:x" has one and still
    // counts as relative. Only a whole part ".." is refused below: "a..b" passes, while "a/../b"
    // does not, although it would end up inside.
    bool inside = !relative.empty() && relative.is_relative() && !relative.has_root_name();
    for (const std::filesystem::path &part : relative) inside = inside && part != "..";
    if (!inside)
        reason = "the level document " + in_quotes(file) +
                 " is not in the replay's folder: its path is relative to the replay, without \"..\"";
    return inside;
}

} // namespace

bool load_replay(const std::string &path, Replay &replay, ReplayError &error) {
    std::string text;
    switch (read_input_file(path, MAX_REPLAY_BYTES, text)) {
    case InputRead::ok: break;
    case InputRead::cannot_read: error = ReplayError{0, "cannot read the replay file"}; return false;
    case InputRead::too_large:
        error = ReplayError{0, "larger than a replay may be (" + std::to_string(MAX_REPLAY_BYTES >> 20) + " MiB)"};
        return false;
    }
    if (!parse_replay(text, replay, error)) return false;
    if (replay.start.kind != StartKind::file) return true;

    std::string reason;
    if (!stays_in_folder(replay.start.file, reason)) {
        error = ReplayError{0, reason};
        return false;
    }
    const std::string folder = std::filesystem::path(path).parent_path().string();
    // This joined path serves the messages only. A replay named without a folder has an empty
    // parent, shown as ".".
    const std::filesystem::path document = (folder.empty() ? "." : folder) / std::filesystem::path(replay.start.file);
    const std::string shown = in_quotes(document.string(), MAX_PATH_ECHO_BYTES);
    // Missing, unreadable, or reached through a link that leads out: one message.
    std::string doc_text;
    switch (read_input_file_below(folder, replay.start.file, MAX_LEVEL_DOCUMENT_BYTES, doc_text)) {
    case InputRead::ok: break;
    case InputRead::cannot_read: error = ReplayError{0, "cannot read the level document " + shown}; return false;
    case InputRead::too_large:
        error = ReplayError{0, "the level document " + shown + " is larger than a level may be (" +
                                   std::to_string(MAX_LEVEL_DOCUMENT_BYTES >> 20) + " MiB)"};
        return false;
    }
    // Parsed only to learn whether the document is a valid level. The result is dropped and the
    // text itself is kept in the replay.
    Level level;
    std::string refused;
    if (!parse_level(doc_text, level, refused)) {
        error = ReplayError{0, refused.empty() ? shown + " is not a level document"
                                               : "the level document " + shown + " " + refused};
        return false;
    }
    // Stored only once the document has parsed, so a refused one never reaches the replay. The
    // move saves copying the text.
    replay.start.document = std::move(doc_text);
    return true;
}

// Writes the header in the forms Reader takes back, ending with the "frames" line, so that
// frame_line_text can follow directly.
std::string replay_header_text(const Replay &replay) {
    std::string out = "brenk-replay 1\n";
    const ReplayStart &s = replay.start;
    switch (s.kind) {
    case StartKind::title: out += "start title\n"; break;
    case StartKind::level: out += "start level " + std::to_string(s.level) + "\n"; break;
    case StartKind::file: {
        out += "start file " + s.file + " " + shortest_text(s.pass_time) + "\n";
        break;
    }
    }
    // Exactly one of the two lines is written, since the reader needs one and refuses both
    // together. The fields follow the same list as in Reader::save.
    if (replay.save_given) {
        out += "save";
#define BRENK_SAVE_FIELD(type, field, key, initial, what)                                                              \
    out += ' ';                                                                                                        \
    out += save_value_text(replay.save.field);
#include "save_fields.inc"
        out += "\n";
    } else {
        out += "sensitivity " + format_replay_float(replay.save.sensitivity) + "\n";
    }
    if (replay.carry_aim)
        out +=
            "aim " + format_replay_float(replay.aim_offset.x) + " " + format_replay_float(replay.aim_offset.y) + "\n";
    if (replay.hand_landed) out += "hand landed\n";
    if (replay.has_document_hash) {
        char digits[DOCUMENT_HASH_DIGITS + 1];
        // Padded with zeros to the 16 digits the reader insists on; the buffer has one more byte
        // for the end of the string.
        std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(replay.document_hash));
        out += std::string("document ") + digits + "\n";
    }
    const Expectation &e = replay.expect;
    // Written when there is nothing to check, because the reader refuses a header without an
    // "expect" line.
    if (!e.check_runs && !e.check_progress) out += "expect any\n";
    if (e.check_runs) {
        out += "expect runs";
        for (const ExpectedRun &run : e.runs) {
            out += " ";
            out += outcome_name(run.outcome);
            if (run.frames >= 0) {
                out += '@';
                out += std::to_string(run.frames);
            }
        }
        out += "\n";
    }
    if (e.check_progress) out += "expect progress " + std::to_string(e.progress_code) + "\n";
    out += "frames\n";
    return out;
}

std::string frame_line_text(const FrameSpan &span) {
    const FrameInput &in = span.input;
    std::string out = std::to_string(span.count) + " " + format_replay_float(in.dt) + " " +
                      format_replay_float(in.mouse.x) + " " + format_replay_float(in.mouse.y) + " " +
                      format_replay_float(in.wheel);
    // Names come out in the order of the button table, whatever order they were read in, so equal
    // inputs give equal lines.
    for (int b = 0; b < BUTTON_COUNT; ++b)
        if ((in.pressed >> b) & 1u) out += std::string(" ") + button_names[b];
    if (in.has_clock) {
        out += ' ';
        out += CLOCK_PREFIX;
        out += std::to_string(in.clock_ns);
    }
    return out + "\n";
}

std::string write_replay(const Replay &replay) {
    std::string out = replay_header_text(replay);
    // Neighbouring spans with equal input are joined into one line: counts 3 and 2 become 5. The
    // total and the order of frames stay the same, though there may be fewer lines than spans.
    for (size_t i = 0; i < replay.frames.size();) {
        FrameSpan span = replay.frames[i++];
        while (i < replay.frames.size() && replay.frames[i].input == span.input) span.count += replay.frames[i++].count;
        out += frame_line_text(span);
    }
    return out;
}

LevelEntry replay_level_entry(const Replay &replay) {
    // A level start gives its own row of the table. The index must be in range, which
    // Reader::start has checked for a parsed replay.
    if (replay.start.kind == StartKind::level) return level_table()[replay.start.level];
    // Other starts borrow row 0 and replace its document and pass time; the remaining fields stay
    // those of row 0.
    LevelEntry entry = level_table()[0];
    entry.document = replay.start.document;
    entry.pass_time = replay.start.pass_time;
    return entry;
}

int64_t total_frames(const Replay &replay) {
    int64_t total = 0;
    // Counts frames, not spans. For a parsed replay the sum is at most MAX_REPLAY_FRAMES, which
    // Reader::frame enforces.
    for (const FrameSpan &span : replay.frames) total += span.count;
    return total;
}

uint64_t level_document_hash(std::string_view document) {
    uint64_t hash = 0xcbf29ce484222325u;
    for (const char c : document) {
        // The 64-bit FNV-1a steps, xor and then multiply, wrapping at 64 bits. The cast gives the
        // same hash whether char is signed or not. Every byte counts, so a document with changed
        // line ends is a different one.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3u;
    }
    return hash;
}
