/*
 * Parses RTF in one forward pass and builds a QTextDocument through a cursor. run() hands each
 * byte to the group, control or character methods; decoded text ends in unicodeCharacter(), which
 * sends each UTF-16 unit to the document text, the font table or the colour table by the
 * destination of the innermost group. Text collects in pending_ until flush() inserts it, which
 * has to happen before the attributes or the group change. Opening a group copies the outer state
 * and closing drops the copy, which restores the earlier formatting.
 */
#include "platform/foundation/Rtf.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RtfAttributes.h"
#include "platform/foundation/RtfCodePage.h"

#include <QBrush>
#include <QCoreApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QColor>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace platform::rtf {

namespace {

using detail::Attributes;

// ============================================================================================
// Reader
// ============================================================================================

// Destinations whose content is not text of the document.
bool isSkippedDestination(std::string_view word)
{
    static constexpr std::string_view skipped[] = {
        "stylesheet", "info",     "pict",     "object",  "header",     "headerl",   "headerr",
        "headerf",    "footer",   "footerl",  "footerr", "footerf",    "footnote",  "fldinst",
        "listtable",  "listoverridetable",    "revtbl",  "rsidtbl",    "xmlnstbl",  "themedata",
        "colorschememapping", "latentstyles", "datastore", "generator", "filetbl",   "pgdsctbl",
        "bkmkstart",  "bkmkend",  "shp",      "shpinst", "nonshppict", "annotation", "atnid",
        "atnauthor",  "template", "userprops", "docvar", "private"};
    // A group nested in one of these starts with the same Skip destination, since openGroup()
    // copies the state.
    return std::find(std::begin(skipped), std::end(skipped), word) != std::end(skipped);
}

// The style hint of a font table's family kind (\froman, \fswiss, ...); none for other words.
std::optional<QFont::StyleHint> styleHintOfFamilyKind(std::string_view word)
{
    if (word == "froman")
        return QFont::Serif;
    if (word == "fswiss")
        return QFont::SansSerif;
    if (word == "fmodern")
        return QFont::TypeWriter;
    if (word == "fscript")
        return QFont::Cursive;
    if (word == "fdecor")
        return QFont::Decorative;
    // These are family kinds without a hint. AnyStyle tells the caller that the word is dealt
    // with, while nullopt sends it on to the other font table words.
    if (word == "fnil" || word == "ftech" || word == "fbidi")
        return QFont::AnyStyle;
    return std::nullopt;
}

// Whether the system shows the family as itself or as a substitute it chose for that name
// (fontconfig's aliases through Qt): false when it would show its default for any unknown name.
// Without a GUI application there is no font database to ask: false.
bool familyIsFound(const QString& family)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    // The answers are shared by all readers in the process, so the lock guards the map.
    static std::mutex mutex;
    static std::map<QString, bool> answers;
    std::lock_guard lock(mutex);
    if (const auto known = answers.find(family); known != answers.end())
        return known->second;
    const auto shownFamily = [](const QString& name) {
        QFont font;
        font.setFamilies(QStringList{name});
        return QFontInfo(font).family();
    };
    // A name that cannot exist shows the default family; a name that leads to another family was
    // substituted on purpose. If the default is Sans, an unknown name shown as Sans is not found
    // and one shown as Serif is. hasFamily() is asked first so that the default family itself
    // counts as found.
    static const QString fallback = shownFamily(QStringLiteral("\x01 no such family"));
    const bool found = QFontDatabase::hasFamily(family) || shownFamily(family) != fallback;
    // The names come from the input: past 4096 of them an answer is worked out again each time
    // instead of being stored.
    if (answers.size() < 4096)
        answers.emplace(family, found);
    return found;
}

enum class Destination { Text, Skip, FontTable, ColorTable };

// What a group inherits and gives back at its end. Paragraph alignment is not part of it and so
// outlives the group that sets it.
struct GroupState {
    Destination destination = Destination::Text;
    Attributes attributes;
    int unicodeSkip = 1; // \ucN
    std::optional<int> font; // \fN; none: the default font
};

// Good for one run(): the document moves out with the result, and the position and tables are not
// reset. The text is held as a view and has to outlive the reader.
class Reader {
public:
    explicit Reader(std::string_view text, std::size_t maximumLength = std::size_t(-1))
        : text_(text)
        , maximumLength_(maximumLength)
        , document_(std::make_unique<QTextDocument>())
        , cursor_(document_.get())
    {
        // codePage() falls back to this entry, so it has to exist first; with a full map and no
        // such entry, that fallback would call itself without end.
        codePages_.emplace(windowsLatin1, std::make_unique<CodePage>(windowsLatin1));
    }

    ReadResult run()
    {
        ReadResult result;
        if (text_.size() > maximumInputSize) {
            result.error = "The RTF text is larger than " + std::to_string(maximumInputSize) + " bytes";
            result.pastBound = true;
            return result;
        }
        // This only looks: pos_ stays 0, so the loop below opens the document's own group.
        if (text_.substr(0, 5) != "{\\rtf") {
            result.error = "The text is no RTF: it does not begin with {\\rtf";
            return result;
        }
        stack_.reserve(16);
        // One edit of the whole text: no cursor position or change is worked out per run (a
        // cost that grows with the paragraph, for every run of it), and no undo step is kept.
        document_->setUndoRedoEnabled(false);
        cursor_.beginEditBlock();
        // Ends the edit block on the refusals too. On success the document has by then moved into
        // the result, where it still lives for the cursor.
        const EditBlockEnd edited{cursor_};
        while (pos_ < text_.size() && !finished_) {
            const char c = text_[pos_++];
            // Each group and control word costs its own work, whatever it adds to the text.
            if ((c == '{' || c == '\\') && ++groupsAndWords_ > maximumGroupsAndWords) {
                result.error = "The RTF text holds more than " + std::to_string(maximumGroupsAndWords)
                    + " groups and control words";
                result.pastBound = true;
                return result;
            }
            if (c == '{') {
                if (!openGroup()) {
                    result.error = "RTF groups are nested deeper than "
                        + std::to_string(maximumGroupDepth) + " levels";
                    result.pastBound = true;
                    return result;
                }
            } else if (c == '}') {
                closeGroup();
            } else if (c == '\\') {
                controlSequence();
            } else if (c == '\r' || c == '\n' || c == '\0') {
                // Line ends in the RTF text are no content.
            } else if (!stack_.empty()) {
                character(static_cast<unsigned char>(c));
            }
        }
        // An input cut inside open groups keeps what was read; a lead byte cut from its
        // trail is no character.
        dropLeadByte();
        // The order counts: the replacement for a lead byte goes into pending_, flush() inserts
        // it, and then the last paragraph, which no \par has ended, gets its alignment.
        flush();
        finishParagraph();
        // flush() and paragraphBreak() merely stop the loop when the limit is passed, so the
        // refusal is made here.
        if (tooLong()) {
            result.error = "The text is longer than " + std::to_string(maximumLength_) + " characters";
            result.pastBound = true;
            return result;
        }
        result.document = std::move(document_);
        return result;
    }

private:
    struct EditBlockEnd {
        QTextCursor& cursor;
        ~EditBlockEnd() { cursor.endEditBlock(); }
    };

    GroupState& state() { return stack_.back(); }

    bool openGroup()
    {
        // Tested before the push: 256 open groups are allowed and the next one is refused.
        if (static_cast<int>(stack_.size()) >= maximumGroupDepth)
            return false;
        dropLeadByte();
        flush();
        pendingSkip_ = 0;
        stack_.push_back(stack_.empty() ? GroupState{} : stack_.back());
        return true;
    }

    void closeGroup()
    {
        // Both steps use the state of the closing group, its destination and its attributes, so
        // they have to come before the pop.
        dropLeadByte();
        flush();
        pendingSkip_ = 0;
        if (stack_.empty()) {
            finished_ = true;
            return;
        }
        // Picks up a last entry without its ';'. Groups around single entries inherit the
        // destination and land here too; an entry already ended has no number left and adds
        // nothing.
        if (stack_.back().destination == Destination::FontTable)
            endFontEntry();
        stack_.pop_back();
        if (stack_.empty())
            finished_ = true; // the document's own group is closed
    }

    // Starts just after the backslash and reads letters, an optional signed number and one space:
    // "\fs24 Text" gives the word fs, the parameter 24 and text that begins at T.
    void controlSequence()
    {
        if (pos_ >= text_.size())
            return;
        const char c = text_[pos_];
        if (!isLetter(c)) {
            ++pos_;
            controlSymbol(c);
            return;
        }
        const std::size_t start = pos_;
        while (pos_ < text_.size() && isLetter(text_[pos_]) && pos_ - start < 32)
            ++pos_;
        const std::string_view word = text_.substr(start, pos_ - start);
        while (pos_ < text_.size() && isLetter(text_[pos_]))
            ++pos_; // an overlong word is cut, its tail ignored
        std::optional<int> parameter;
        bool negative = false;
        // A '-' belongs to the number only when a digit follows; otherwise it stays in the text.
        if (pos_ < text_.size() && text_[pos_] == '-' && pos_ + 1 < text_.size()
            && isDigit(text_[pos_ + 1])) {
            negative = true;
            ++pos_;
        }
        if (pos_ < text_.size() && isDigit(text_[pos_])) {
            long long value = 0;
            while (pos_ < text_.size() && isDigit(text_[pos_])) {
                // Further digits are read but no longer added once the value is past the int
                // range, so it cannot overflow: 99999999999 ends as 2147483647.
                if (value < static_cast<long long>(INT_MAX) + 1)
                    value = value * 10 + (text_[pos_] - '0');
                ++pos_;
            }
            value = negative ? -value : value;
            parameter = static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
        }
        // One space ends the word and belongs to it; a second one is text.
        if (pos_ < text_.size() && text_[pos_] == ' ')
            ++pos_;
        controlWord(word, parameter);
    }

    void controlSymbol(char c)
    {
        if (stack_.empty())
            return;
        // \'hh may bring the trail byte that a lead byte waits for; any other symbol shows that it
        // will not come.
        if (c != '\'')
            dropLeadByte();
        switch (c) {
        case '\\':
        case '{':
        case '}':
            unicodeCharacter(static_cast<char16_t>(c));
            break;
        case '~':
            unicodeCharacter(0x00A0);
            break;
        case '_':
            unicodeCharacter(0x2011);
            break;
        case '-':
            unicodeCharacter(0x00AD);
            break;
        case '\'': {
            const int high = pos_ < text_.size() ? hexValue(text_[pos_]) : -1;
            const int low = pos_ + 1 < text_.size() ? hexValue(text_[pos_ + 1]) : -1;
            if (high < 0 || low < 0) {
                // A cut or malformed \'hh: the digits that are there are dropped.
                while (pos_ < text_.size() && hexValue(text_[pos_]) >= 0 && pos_ < text_.size())
                    ++pos_;
                break;
            }
            // The two digits make one byte: \'e9 gives 14 * 16 + 9 = 233.
            pos_ += 2;
            codePageByte(static_cast<unsigned char>(high * 16 + low));
            break;
        }
        case '*':
            state().destination = Destination::Skip;
            break;
        case '\n':
        case '\r':
            // A backslash at a line end means \par. With CR LF the CR is taken here and run()
            // passes over the LF, so there is one break.
            controlWord("par", std::nullopt);
            break;
        default:
            break; // \|, \:, and anything unknown
        }
    }

    void controlWord(std::string_view word, std::optional<int> parameter)
    {
        if (stack_.empty())
            return;
        dropLeadByte();
        GroupState& s = state();
        // A missing number counts as 1, so \b turns bold on and \b0 turns it off.
        const int n = parameter.value_or(1);

        // Destinations.
        if (word == "fonttbl") {
            s.destination = Destination::FontTable;
            return;
        }
        if (word == "colortbl") {
            s.destination = Destination::ColorTable;
            return;
        }
        if (isSkippedDestination(word)) {
            s.destination = Destination::Skip;
            return;
        }
        // Comes before the Skip test because pictures, which are skipped, can hold binary data.
        // Its bytes may be braces that would otherwise open or close groups.
        if (word == "bin") {
            // Binary data: its bytes are skipped whatever they are.
            const std::size_t count = parameter && *parameter > 0 ? static_cast<std::size_t>(*parameter) : 0;
            // Stops at the end of the input: a count of 500 with 20 bytes left moves on by 20.
            pos_ += std::min(count, text_.size() - pos_);
            return;
        }
        if (s.destination == Destination::Skip)
            return;
        // A word among the fallback characters of \uN counts as one of them.
        if (pendingSkip_ > 0) {
            --pendingSkip_;
            return;
        }
        // An entry such as {\f1\fswiss\fcharset204 Name;} fills these fields word by word, and the
        // ';' stores them. \cpgN wins over \fcharsetN in either order.
        if (s.destination == Destination::FontTable) {
            if (word == "f" && parameter)
                fontNumber_ = *parameter;
            else if (const std::optional<QFont::StyleHint> kind = styleHintOfFamilyKind(word))
                fontKind_ = *kind;
            else if (word == "fcharset" && parameter)
                fontCodePage_ = fontCodePage_ ? fontCodePage_ : charsetCodePage(*parameter);
            else if (word == "cpg" && parameter && *parameter > 0)
                fontCodePage_ = *parameter;
            else if (word == "u" && parameter)
                unicodeValue(*parameter);
            return;
        }
        if (s.destination == Destination::ColorTable) {
            // Components wait in colorEntry_ until the ';' stores them; \red300 is clamped to 255.
            const int component = std::clamp(parameter.value_or(0), 0, 255);
            if (word == "red")
                colorEntry_.setRed(component), colorEntrySet_ = true;
            else if (word == "green")
                colorEntry_.setGreen(component), colorEntrySet_ = true;
            else if (word == "blue")
                colorEntry_.setBlue(component), colorEntrySet_ = true;
            return;
        }

        Attributes& a = s.attributes;
        if (word == "ansicpg") {
            if (parameter && *parameter > 0)
                documentCodePage_ = *parameter;
            return;
        }
        if (word == "mac") {
            documentCodePage_ = macRoman;
            return;
        }
        if (word == "pc" || word == "pca") {
            documentCodePage_ = word == "pc" ? 437 : 850;
            return;
        }
        if (word == "deff") {
            // Kept as a number and looked up when a byte is decoded, since the font table may come
            // later. The choice of the code page is its one use.
            defaultFont_ = parameter;
            return;
        }
        if (word == "ansi" || word == "rtf")
            return;
        if (word == "uc") {
            s.unicodeSkip = std::clamp(parameter.value_or(1), 0, 16);
        } else if (word == "u") {
            if (parameter)
                unicodeValue(*parameter);
        } else if (word == "plain") {
            changeAttributes([&] { a = Attributes{}; });
            s.font.reset();
        } else if (word == "f") {
            // May change before the flush, because pending_ already holds decoded characters.
            s.font = n;
            changeAttributes([&] {
                a.family.reset();
                a.styleHint.reset();
                const auto found = fonts_.find(n);
                // A number missing from the table, or a family past the limit, leaves the family
                // unset, which shows the default one.
                if (found == fonts_.end() || !admitFamily(found->second))
                    return;
                a.family = found->second;
                const auto kind = fontKinds_.find(n);
                if (kind != fontKinds_.end() && kind->second != QFont::AnyStyle && !familyIsFound(found->second))
                    a.styleHint = kind->second;
            });
        } else if (word == "fs") {
            // The number is in half points: \fs24 gives 12 points and \fs4000 is clamped to 1638.
            // Zero and negative sizes change nothing.
            if (n > 0)
                changeAttributes([&] { a.pointSize = std::clamp(n / 2.0, minimumPointSize, maximumPointSize); });
        } else if (word == "b") {
            changeAttributes([&] { a.bold = n != 0; });
        } else if (word == "i") {
            changeAttributes([&] { a.italic = n != 0; });
        } else if (word == "ul" || word == "uld" || word == "uldb" || word == "uldash" || word == "uldashd"
                   || word == "uldashdd" || word == "ulth" || word == "ulw" || word == "ulwave"
                   || word == "uldb" || word == "ulhwave" || word == "ululdbwave") {
            changeAttributes([&] { a.underline = n != 0; });
        } else if (word == "ulnone") {
            changeAttributes([&] { a.underline = false; });
        } else if (word == "strike" || word == "striked") {
            changeAttributes([&] { a.strike = n != 0; });
        } else if (word == "cf") {
            changeAttributes([&] { a.foreground = tableColor(n); });
        } else if (word == "cb" || word == "highlight" || word == "chcbpat") {
            changeAttributes([&] { a.background = tableColor(n); });
        } else if (word == "par" || word == "sect" || word == "page" || word == "row") {
            paragraphBreak();
        } else if (word == "pard") {
            // The alignment words only set alignment_, and finishParagraph() applies it when the
            // paragraph ends. The last one before \par decides, and it holds for later paragraphs
            // until \pard.
            alignment_.reset();
        } else if (word == "ql") {
            alignment_ = Qt::AlignLeft;
        } else if (word == "qc") {
            alignment_ = Qt::AlignHCenter;
        } else if (word == "qr") {
            alignment_ = Qt::AlignRight;
        } else if (word == "qj") {
            alignment_ = Qt::AlignJustify;
        } else if (word == "line") {
            // A line separator breaks the line inside the paragraph, so no new block begins.
            unicodeCharacter(QChar::LineSeparator);
        } else if (word == "tab" || word == "cell") {
            unicodeCharacter(u'\t');
        } else if (word == "emdash") {
            unicodeCharacter(0x2014);
        } else if (word == "endash") {
            unicodeCharacter(0x2013);
        } else if (word == "bullet") {
            unicodeCharacter(0x2022);
        } else if (word == "lquote") {
            unicodeCharacter(0x2018);
        } else if (word == "rquote") {
            unicodeCharacter(0x2019);
        } else if (word == "ldblquote") {
            unicodeCharacter(0x201C);
        } else if (word == "rdblquote") {
            unicodeCharacter(0x201D);
        } else if (word == "emspace" || word == "enspace" || word == "qmspace") {
            unicodeCharacter(u' ');
        }
        // Every other word (\rtlch, \loch, \lang, \field, \fldrslt, ...) changes nothing.
    }

    // An index outside the table and an automatic entry both give no colour, which unsets the
    // attribute. With {\colortbl;\red255\green0\blue0;} index 0 gives none, 1 gives red and 2
    // gives none.
    std::optional<QColor> tableColor(int index) const
    {
        if (index < 0 || static_cast<std::size_t>(index) >= colors_.size())
            return std::nullopt;
        return colors_[static_cast<std::size_t>(index)];
    }

    // A change of the character attributes ends the pending text of the old ones.
    template <class F>
    void changeAttributes(F change)
    {
        flush();
        change();
    }

    // \uN: a UTF-16 unit as a signed or unsigned 16-bit number; the next \ucN characters
    // are the fallback for readers without Unicode.
    void unicodeValue(int value)
    {
        char16_t unit = 0xFFFD;
        if (value >= -32768 && value < 0)
            unit = static_cast<char16_t>(value + 65536);
        else if (value >= 0 && value <= 65535)
            unit = static_cast<char16_t>(value);
        const int skip = state().unicodeSkip;
        unicodeCharacter(unit);
        pendingSkip_ = skip;
    }

    // A raw byte of the text, in the current code page.
    void character(unsigned char byte)
    {
        if (byte < 32)
            return; // control bytes are no text
        codePageByte(byte);
    }

    // The code page of the current font (its \fcharsetN or \cpgN), else the document's
    // (\ansicpgN, \mac; Windows-1252 when it names none). A font table entry's own name is in
    // the entry's page.
    int currentCodePage() const
    {
        std::optional<int> page;
        if (stack_.back().destination == Destination::FontTable) {
            page = fontCodePage_;
        } else if (const std::optional<int> font = stack_.back().font ? stack_.back().font : defaultFont_) {
            // A font with \fcharset204 is read in page 1251 even when the document names 1252; a
            // font without a page leaves the choice to the document.
            if (const auto found = fontCodePages_.find(*font); found != fontCodePages_.end())
                page = found->second;
        }
        return page.value_or(documentCodePage_);
    }

    // The code page of \fcharsetN; an unknown set is noted once and its font reads in the
    // document's page.
    std::optional<int> charsetCodePage(int charset)
    {
        if (charset == 0 || charset == 1 || charset == 2)
            return std::nullopt; // ANSI, default, symbol
        const std::optional<int> page = codePageOfCharset(charset);
        // insert() reports true only the first time, so a set is noted once; after 32 unknown sets
        // nothing more is stored or logged.
        if (!page && unknownCharsets_.size() < maximumCodePages && unknownCharsets_.insert(charset).second)
            log::warning("RTF: character set " + std::to_string(charset)
                         + " is not known; its bytes are read in the document's code page");
        return page;
    }

    CodePage& codePage(int page)
    {
        auto found = codePages_.find(page);
        if (found == codePages_.end()) {
            // Outside input may name any number of pages: past a few, the rest read as 1252.
            if (codePages_.size() >= maximumCodePages)
                return codePage(windowsLatin1);
            // Entries are not removed while the reader lives, so the references handed out and
            // leadPage_ stay valid as the map grows.
            found = codePages_.emplace(page, std::make_unique<CodePage>(page)).first;
            if (!found->second->known())
                log::warning("RTF: code page " + std::to_string(page)
                             + " is not known; its bytes are read as Windows-1252");
        }
        // A page that could not be opened stays in the map, so neither the attempt nor its warning
        // is repeated.
        return found->second->known() ? *found->second : codePage(windowsLatin1);
    }

    // One byte of text in a code page (from \'hh or written as it is). A double-byte page's
    // lead byte waits for the next byte, its trail; anything else in between drops it.
    void codePageByte(unsigned char byte)
    {
        if (pendingSkip_ > 0) {
            --pendingSkip_;
            return;
        }
        CodePage& page = codePage(currentCodePage());
        // In page 932 the bytes 0x82 0xA0 come in two calls: the first waits in leadByte_, the
        // second completes pair(0x82, 0xA0). A byte that cannot be the trail leaves U+FFFD for the
        // lead and is then read on its own below.
        if (leadByte_) {
            const unsigned char lead = *leadByte_;
            leadByte_.reset();
            // No trail byte is below the page's least (a ';' ending a font name, a space).
            if (leadPage_ == &page && byte >= page.leastTrailByte()) {
                for (const QChar unit : page.pair(lead, byte))
                    unicodeCharacter(unit.unicode());
                return;
            }
            unicodeCharacter(QChar::ReplacementCharacter);
        }
        if (page.isLeadByte(byte)) {
            leadByte_ = byte;
            leadPage_ = &page;
            return;
        }
        unicodeCharacter(page.single(byte));
    }

    // A lead byte without its trail is no character.
    void dropLeadByte()
    {
        if (!leadByte_)
            return;
        leadByte_.reset();
        // The replacement goes to the destination of the current group, so callers do this before
        // they change the group. With no group open there is no state to ask.
        if (!stack_.empty())
            unicodeCharacter(QChar::ReplacementCharacter);
    }

    void unicodeCharacter(char16_t unit)
    {
        if (pendingSkip_ > 0) {
            --pendingSkip_;
            return;
        }
        switch (state().destination) {
        case Destination::Text:
            // The text document's own frame marks are no characters of a text.
            if (unit == 0xFDD0 || unit == 0xFDD1)
                unit = QChar::ReplacementCharacter;
            pending_ += QChar(unit);
            break;
        case Destination::FontTable:
            // A name is cut at 256 units, but its ';' still ends the entry.
            if (unit == u';')
                endFontEntry();
            else if (fontName_.size() < 256)
                fontName_ += QChar(unit);
            break;
        case Destination::ColorTable:
            // Only the ';' has a meaning here; other characters between the entries are ignored.
            if (unit == u';') {
                // An entry without components is the automatic colour (entry 0, usually).
                if (colors_.size() < maximumTableSize)
                    colors_.push_back(colorEntrySet_ ? std::optional<QColor>(colorEntry_) : std::nullopt);
                colorEntry_ = QColor(0, 0, 0);
                colorEntrySet_ = false;
            }
            break;
        case Destination::Skip:
            break;
        }
    }

    // Whether the family may be shown: a text shows at most maximumFontFamilies of them; the
    // rest are in the default family (noted once).
    bool admitFamily(const QString& family)
    {
        // A family admitted earlier stays allowed once the set is full, so its later runs keep
        // their font.
        if (families_.count(family))
            return true;
        if (families_.size() < maximumFontFamilies) {
            families_.insert(family);
            return true;
        }
        if (!familiesNoted_) {
            familiesNoted_ = true;
            log::warning("RTF: the text names more than " + std::to_string(maximumFontFamilies)
                         + " font families; the others are shown in the default family");
        }
        return false;
    }

    // Stores the collected entry, then clears the fields so that nothing leaks into the next one.
    // While the table has room, a repeated number replaces the earlier font.
    void endFontEntry()
    {
        dropLeadByte();
        const QString name = fontName_.trimmed();
        if (fontNumber_ && !name.isEmpty() && fonts_.size() < maximumTableSize) {
            fonts_[*fontNumber_] = name;
            fontKinds_[*fontNumber_] = fontKind_;
        }
        fontKind_ = QFont::AnyStyle;
        // Has a condition of its own, so a font without a name still lends its code page to the
        // text set in it.
        if (fontNumber_ && fontCodePage_ && fontCodePages_.size() < maximumTableSize)
            fontCodePages_[*fontNumber_] = *fontCodePage_;
        fontName_.clear();
        fontNumber_.reset();
        fontCodePage_.reset();
    }

    // Inserts the collected text with the attributes in force at this moment. Without text it does
    // nothing, so a row of formatting words costs no insertions.
    void flush()
    {
        if (pending_.isEmpty())
            return;
        cursor_.insertText(validUtf16(pending_), stack_.empty() ? QTextCharFormat() : state().attributes.format());
        pending_.clear();
        finished_ = finished_ || tooLong();
    }

    // The document counts one character more than its text (the last paragraph's end).
    bool tooLong() const { return std::size_t(document_->characterCount()) - 1 > maximumLength_; }

    // Unpaired surrogates become U+FFFD.
    static QString validUtf16(QString text)
    {
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
                ++i;
            else if (c.isSurrogate())
                text[i] = QChar(QChar::ReplacementCharacter);
        }
        return text;
    }

    void finishParagraph()
    {
        // Without an alignment word the block keeps its own format.
        if (alignment_) {
            QTextBlockFormat format = cursor_.blockFormat();
            format.setAlignment(*alignment_);
            cursor_.setBlockFormat(format);
        }
    }

    // The pending text and the alignment belong to the paragraph that ends, so both come before
    // insertBlock() moves the cursor on. The new block starts with an empty format and gets
    // alignment_ at its own end.
    void paragraphBreak()
    {
        flush();
        finishParagraph();
        cursor_.insertBlock(QTextBlockFormat(), state().attributes.format());
        finished_ = finished_ || tooLong();
    }

    static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static int hexValue(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // Bounds the font, font page and colour tables, whose entries the input could otherwise add
    // without end.
    static constexpr std::size_t maximumTableSize = 4096;
    static constexpr std::size_t maximumCodePages = 32;

    std::string_view text_;
    std::size_t maximumLength_;
    std::size_t pos_ = 0;
    std::size_t groupsAndWords_ = 0;
    // Has to stand before cursor_, which is built on it: members are initialised in the order of
    // declaration.
    std::unique_ptr<QTextDocument> document_;
    QTextCursor cursor_;
    std::vector<GroupState> stack_;
    // Set when the outermost group closes or the text passes its limit; the rest of the input is
    // then left unread.
    bool finished_ = false;
    int pendingSkip_ = 0;
    QString pending_;
    std::optional<Qt::Alignment> alignment_;

    std::map<int, QString> fonts_;
    std::map<int, QFont::StyleHint> fontKinds_;
    QFont::StyleHint fontKind_ = QFont::AnyStyle;
    std::set<QString> families_;
    bool familiesNoted_ = false;
    std::optional<int> fontNumber_;
    QString fontName_;
    std::optional<int> fontCodePage_;
    std::map<int, int> fontCodePages_;
    std::optional<int> defaultFont_;

    int documentCodePage_ = windowsLatin1;
    std::map<int, std::unique_ptr<CodePage>> codePages_;
    std::set<int> unknownCharsets_;
    std::optional<unsigned char> leadByte_;
    // Compared by address only: a byte read in another page cannot be the trail of this lead byte.
    const CodePage* leadPage_ = nullptr;

    // The position is the N of \cfN; an automatic colour holds its place as an empty entry, so
    // later numbers do not shift.
    std::vector<std::optional<QColor>> colors_;
    QColor colorEntry_ = QColor(0, 0, 0);
    bool colorEntrySet_ = false;
};

} // namespace

ReadResult read(std::string_view text)
{
    // The document keeps its own copy of the characters, so the caller's text is needed only until
    // this returns.
    return Reader(text).run();
}

ReadResult read(std::string_view text, std::size_t maximumLength)
{
    return Reader(text, maximumLength).run();
}

} // namespace platform::rtf
