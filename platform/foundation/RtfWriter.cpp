/*
 * Turns a QTextDocument into an RTF string in two passes over its blocks. The first pass collects
 * font families, style hints and colours into tables, numbered by first use; the second writes the
 * text, naming fonts and colours by table position. Both passes share the same lookup functions,
 * so a number handed out once stays valid. The header with the finished tables goes in front of
 * the body at the end.
 */
#include "platform/foundation/Rtf.h"

#include "platform/foundation/RtfAttributes.h"

#include <QBrush>
#include <QColor>
#include <QTextBlock>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace platform::rtf {

namespace {

using detail::Attributes;
using detail::colorKey;

// ============================================================================================
// Writer
// ============================================================================================

class Writer {
public:
    explicit Writer(const QTextDocument& document)
        : document_(document)
    {
    }

    std::string run()
    {
        // First pass: the families and colours in order of first use.
        forEachFormat([this](const Attributes& a) {
            // fontIndex adds an unknown family, so its result equals the hint count just when the
            // family is new. That keeps one hint per font, and the first use decides it.
            if (a.family && fontIndex(*a.family) == fontHints_.size())
                fontHints_.push_back(a.styleHint.value_or(QFont::AnyStyle));
            if (a.foreground)
                colorIndex(*a.foreground);
            if (a.background)
                colorIndex(*a.background);
        });

        // The body is built before the tables are written out, so an entry added by attributeWords
        // would still reach the header.
        std::string body;
        bool firstBlock = true;
        for (QTextBlock block = document_.begin(); block.isValid(); block = block.next()) {
            if (!firstBlock) {
                // The paragraph break carries the format of the paragraph it opens.
                const std::string attributes = attributeWords(Attributes::of(block.charFormat()));
                if (attributes.empty())
                    body += "\\par\n";
                else
                    body += "{" + attributes + "\\par}\n";
            }
            firstBlock = false;
            // \pard resets the paragraph settings, so the alignment of the previous block does not
            // carry over.
            body += "\\pard" + alignmentWord(block.blockFormat().alignment());
            // Neighbouring fragments that write the same words are one run.
            std::string runWords;
            QString runText;
            const auto endRun = [&] {
                if (runText.isEmpty())
                    return;
                // The braces confine the attributes to this run. They also separate the text from
                // the alignment word when the run has no words, as in \ql{abc}.
                body += "{" + runWords;
                // This space ends the last control word; without words it would count as text.
                if (!runWords.empty())
                    body += ' ';
                appendText(body, runText);
                body += '}';
                runText.clear();
            };
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (!fragment.isValid() || fragment.length() == 0)
                    continue;
                std::string words = attributeWords(Attributes::of(fragment.charFormat()));
                // endRun must come before runWords is replaced, since it writes the collected text
                // with the old words.
                if (words != runWords)
                    endRun();
                runWords = std::move(words);
                runText += fragment.text();
            }
            endRun();
        }

        std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
        for (std::size_t i = 0; i < fonts_.size(); ++i) {
            out += "{\\f" + std::to_string(i) + familyKindWord(i < fontHints_.size() ? fontHints_[i] : QFont::AnyStyle) + ' ';
            appendText(out, fontName(fonts_[i]));
            out += ";}";
        }
        out += "}\n{\\colortbl;";
        for (const QColor& c : colors_)
            out += "\\red" + std::to_string(c.red()) + "\\green" + std::to_string(c.green())
                + "\\blue" + std::to_string(c.blue()) + ';';
        out += "}\n";
        out += body;
        out += "}";
        return out;
    }

private:
    // Visits the formats that run() writes out. The first block's own character format is skipped
    // because no \par precedes that block.
    template <class F>
    void forEachFormat(F f) const
    {
        bool firstBlock = true;
        for (QTextBlock block = document_.begin(); block.isValid(); block = block.next()) {
            if (!firstBlock)
                f(Attributes::of(block.charFormat()));
            firstBlock = false;
            for (auto it = block.begin(); !it.atEnd(); ++it)
                if (it.fragment().isValid())
                    f(Attributes::of(it.fragment().charFormat()));
        }
    }

    std::size_t fontIndex(const QString& family)
    {
        const auto found = std::find(fonts_.begin(), fonts_.end(), family);
        if (found != fonts_.end())
            return static_cast<std::size_t>(found - fonts_.begin());
        fonts_.push_back(family);
        return fonts_.size() - 1;
    }

    // The font table's family kind of a style hint.
    static std::string familyKindWord(QFont::StyleHint hint)
    {
        switch (hint) {
        case QFont::Serif: return "\\froman";
        case QFont::SansSerif: return "\\fswiss";
        case QFont::TypeWriter: return "\\fmodern";
        case QFont::Cursive: return "\\fscript";
        case QFont::Decorative: return "\\fdecor";
        default: return "\\fnil";
        }
    }

    // Entry 0 of the table is the automatic colour; ours start at 1.
    std::size_t colorIndex(const QColor& color)
    {
        // Colours with equal keys share one entry.
        const std::uint32_t key = colorKey(color);
        for (std::size_t i = 0; i < colors_.size(); ++i)
            if (colorKey(colors_[i]) == key)
                return i + 1;
        colors_.push_back(color);
        return colors_.size();
    }

    // A family name cannot hold the table's separator.
    static QString fontName(QString family) { return family.remove(QLatin1Char(';')); }

    // An unset attribute writes nothing, while false writes an explicit off word such as \b0. The
    // fixed order lets run() find equal formatting by comparing strings.
    std::string attributeWords(const Attributes& a)
    {
        std::string w;
        if (a.family)
            w += "\\f" + std::to_string(fontIndex(*a.family));
        if (a.pointSize) {
            // \fs counts half points: within the limits, 10.5 becomes \fs21, and 10.25 gives 20.5,
            // which also rounds to \fs21.
            const double half = std::clamp(*a.pointSize, minimumPointSize, maximumPointSize) * 2;
            w += "\\fs" + std::to_string(std::max(1L, std::lround(half)));
        }
        if (a.bold)
            w += *a.bold ? "\\b" : "\\b0";
        if (a.italic)
            w += *a.italic ? "\\i" : "\\i0";
        if (a.underline)
            w += *a.underline ? "\\ul" : "\\ulnone";
        if (a.strike)
            w += *a.strike ? "\\strike" : "\\strike0";
        if (a.foreground)
            w += "\\cf" + std::to_string(colorIndex(*a.foreground));
        if (a.background)
            w += "\\cb" + std::to_string(colorIndex(*a.background));
        return w;
    }

    static std::string alignmentWord(Qt::Alignment alignment)
    {
        // Centre wins over justify, and justify over right; with none of these flags the block is
        // left-aligned.
        const Qt::Alignment h = alignment & Qt::AlignHorizontal_Mask;
        if (h & Qt::AlignHCenter)
            return "\\qc";
        if (h & Qt::AlignJustify)
            return "\\qj";
        if (h & Qt::AlignRight)
            return "\\qr";
        return "\\ql";
    }

    static void appendText(std::string& out, const QString& text)
    {
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            // Tested before the printable range, which contains these three characters and would
            // let them through unescaped.
            if (u == '\\' || u == '{' || u == '}') {
                out += '\\';
                out += static_cast<char>(u);
            } else if (u == '\t') {
                out += "\\tab ";
            } else if (u == QChar::LineSeparator) {
                out += "\\line ";
            } else if (u >= 32 && u <= 126) {
                out += static_cast<char>(u);
            } else {
                out += "\\u" + std::to_string(static_cast<std::int16_t>(u)) + '?';
            }
        }
    }

    const QTextDocument& document_;
    // The position is the \f number, so entries are appended and never reordered.
    std::vector<QString> fonts_;
    std::vector<QFont::StyleHint> fontHints_; // by index of fonts_
    std::vector<QColor> colors_;
};

} // namespace

std::string write(const QTextDocument& document)
{
    return Writer(document).run();
}

} // namespace platform::rtf
