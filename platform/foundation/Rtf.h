#pragma once
// Rich text in RTF, the text system's exchange form: the graphic archive stores a text in it,
// and other programs put it on the clipboard and in drops.
//
// The writer covers what a QTextDocument holds for the drawing model: per paragraph the
// alignment; per run the font family, point size (in half points), bold, italic, underline,
// strike-through, foreground and background colour; tabs, line and paragraph breaks. Its
// output is ASCII: every character above 126 (and every control character but the tab) is
// written as \uN? with a signed 16-bit N, two of them for a character outside the BMP. A run
// writes only the attributes its format sets, in a group of its own, so a text read back
// carries the same formats; sizes between half points are rounded, so
// write(read(write(x))) == write(x).
//
// The reader is tolerant, for word processors' output too: it understands what the writer
// writes, plus \plain, \'hh and bytes above 127 in the code page of the current font's
// \fcharsetN or \cpgN, else of the document's \ansicpgN, \mac, \pc or \pca (Windows-1252
// when none is named; an unknown page or character set reads as 1252 with a note in the log):
// the Windows code pages 874, 932, 936, 949, 950 and 1250 to 1258, Johab (1361), DOS 437 and
// 850 and Mac Roman, the double-byte ones as lead and trail byte pairs (a lead byte without
// its trail reads as U+FFFD); \ucN,
// \~, \_, \-, \emdash, \endash, \bullet, the quote words, \highlight and a field's result;
// A font that is not installed shows what the system's font substitution chooses for its
// name; only where that finds nothing does the font table's family kind (\froman, \fswiss,
// \fmodern, \fscript, \fdecor) set the style hint. A text shows at most maximumFontFamilies
// families (the rest in the default family, noted in the log). The writer writes the family
// kind of a run's style hint.
// it skips {\*...} destinations, the style sheet, info, pictures, objects, headers and
// footers, and every word it does not know. The input is outside input: its size and group
// nesting are bounded, numbers are clamped, and an input that ends inside open groups keeps
// what was read.
#include <QTextDocument>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace platform::rtf {

// Largest input the reader takes, deepest nesting of groups it follows, and most groups and
// control words it reads (what reading costs beyond the characters).
inline constexpr std::size_t maximumInputSize = 64u * 1024u * 1024u;
inline constexpr int maximumGroupDepth = 256;
inline constexpr std::size_t maximumGroupsAndWords = 2'000'000;
// Most font families one text shows; runs in any other family show the default family.
inline constexpr std::size_t maximumFontFamilies = 32;
// Font sizes are clamped into this range (points).
inline constexpr double minimumPointSize = 0.5;
inline constexpr double maximumPointSize = 1638.0;

// The RTF form of the whole document, beginning with "{\rtf1".
std::string write(const QTextDocument& document);

struct ReadResult {
    std::unique_ptr<QTextDocument> document;
    std::string error; // empty on success
    // Refused for what it would cost (its size, its nesting, its length), not for its form.
    bool pastBound = false;
    bool ok() const { return document != nullptr; }
};

// A text that does not begin with "{\rtf" is no RTF; neither is one larger than
// maximumInputSize, nesting groups deeper than maximumGroupDepth or holding more than
// maximumGroupsAndWords groups and control words.
ReadResult read(std::string_view text);
// The same, refused as soon as the text grows past maximumLength characters (what a caller
// would lay out), before the rest is read.
ReadResult read(std::string_view text, std::size_t maximumLength);

} // namespace platform::rtf
