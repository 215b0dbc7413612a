#include "annotation/model/ZQSVGExporter.h"

#include "annotation/model/ZQCanvas.h"
#include "annotation/model/ZQDocArchiverExtension.h"
#include "annotation/model/ZQGraphic.h"
#include "annotation/model/ZQImageGraphic.h"
#include "annotation/model/ZQPathGraphic.h"
#include "annotation/model/ZQTextGraphic.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/NumberText.h"

#include <QAbstractTextDocumentLayout>
#include <QFontInfo>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace quillray {

using platform::numbers::fixed6;

namespace {

constexpr const char* svgNamespace = "http://www.w3.org/2000/svg";
constexpr const char* xlinkNamespace = "http://www.w3.org/1999/xlink";

std::unique_ptr<ZQXmlElement> element(const char* name)
{
    return std::make_unique<ZQXmlElement>(name);
}

std::string pixels(float value)
{
    return fixed6(value) + "px";
}

std::string pixels(double value)
{
    return fixed6(value) + "px";
}

// A component as drawing takes it: clamped to 0..1, NaN as 0.
float component(float value)
{
    return value >= 0 ? std::min(value, 1.0f) : 0.0f;
}

// "rgb(r%,g%,b%)" of the components times 100; the alpha is written on its own.
std::string colorString(const platform::Color& color)
{
    std::string text = "rgb(";
    text += fixed6(component(color.r) * 100.0);
    text += "%,";
    text += fixed6(component(color.g) * 100.0);
    text += "%,";
    text += fixed6(component(color.b) * 100.0);
    text += "%)";
    return text;
}

// The lengths the stroke is drawn with, joined by commas; empty for an empty pattern.
std::string dashArrayString(const std::vector<float>& pattern, float strokeWidth)
{
    std::string text;
    for (const float length : ZQPathGraphic::dashLengths(pattern, strokeWidth)) {
        if (!text.empty())
            text += ',';
        text += fixed6(length);
    }
    return text;
}

} // namespace

// ============================================================================================
// The exporter
// ============================================================================================

void ZQSVGExporter::initWithCanvas(std::shared_ptr<ZQCanvas> canvas)
{
    Canvas_ = std::move(canvas);
    XMLDocument_.reset();
    built_ = false;
}

const ZQXmlDocument* ZQSVGExporter::XMLDocument()
{
    if (!built_) {
        built_ = true;
        if (Canvas_) {
            if (auto svg = ZQSVGExporterSVGRepresentation(*Canvas_))
                XMLDocument_ = std::make_unique<ZQXmlDocument>(std::move(svg));
        }
    }
    return XMLDocument_.get();
}

// ============================================================================================
// Transforms, paths and pages
// ============================================================================================

std::unique_ptr<ZQXmlElement> ZQSVGExporterSVGRepresentation(const platform::AffineTransform& transform)
{
    std::string matrix = "matrix(";
    for (const double value : {transform.m11, transform.m12, transform.m21, transform.m22, transform.tx, transform.ty}) {
        if (matrix.size() > 7)
            matrix += ',';
        matrix += fixed6(value);
    }
    matrix += ')';
    auto group = element("g");
    group->setAttribute("transform", std::move(matrix));
    return group;
}

std::unique_ptr<ZQXmlElement> ZQSVGExporterSVGRepresentation(const platform::BezierPath& path)
{
    auto shape = element("path");
    shape->setAttribute("d", archive::pathStringRepresentation(path));
    shape->setAttribute("stroke-width", pixels(path.lineWidth()));
    return shape;
}

std::unique_ptr<ZQXmlElement> ZQSVGExporterSVGRepresentation(const ZQCanvas& canvas)
{
    const ZQGraphic* root = canvas.contentGraphic();
    if (!root) {
        // The page has nothing to describe it by: no document rather than an empty picture.
        platform::log::error("NSXMLElement initWithXMLString error: the page has no root graphic");
        return nullptr;
    }
    auto svg = element("svg");
    svg->setAttribute("version", "1.1");
    svg->setAttribute("xmlns", svgNamespace);
    svg->setAttribute("width", pixels(canvas.size().width));
    svg->setAttribute("height", pixels(canvas.size().height));
    svg->appendChild(root->ZQSVGExporterSVGRepresentation());
    return svg;
}

// ============================================================================================
// Graphics
// ============================================================================================

std::unique_ptr<ZQXmlElement> ZQGraphic::ZQSVGExporterSVGRepresentation() const
{
    auto group = quillray::ZQSVGExporterSVGRepresentation(transform());
    ZQSVGExporterDrawInElement(*group);
    // The opacity fades the own content alone: a group's opacity (its first child's) on the
    // element holding the children would fade them a second time.
    const std::string opacityText = fixed6(opacity());
    for (const auto& content : group->children())
        content->setAttribute("opacity", opacityText);
    for (const auto& child : subgraphics())
        group->appendChild(child->ZQSVGExporterSVGRepresentation());
    return group;
}

void ZQGraphic::ZQSVGExporterDrawInElement(ZQXmlElement& into) const
{
    const platform::Size size = bounds().size;
    auto frame = element("rect");
    frame->setAttribute("x", "0");
    frame->setAttribute("y", "0");
    frame->setAttribute("width", pixels(size.width));
    frame->setAttribute("height", pixels(size.height));
    frame->setAttribute("fill", "none");
    frame->setAttribute("stroke", "red");
    frame->setAttribute("stroke-width", "2px");
    into.appendChild(std::move(frame));
}

void ZQPathGraphic::ZQSVGExporterDrawInElement(ZQXmlElement& into) const
{
    const std::shared_ptr<const platform::BezierPath> outline = path();
    // An outline without elements draws nothing on the page either.
    if (!outline || outline->isEmpty())
        return;
    auto shape = element("path");
    shape->setAttribute("d", archive::pathStringRepresentation(*outline));

    // A colour that is missing paints nothing, as in drawing.
    const std::optional<platform::Color> fill = drawsFill() ? fillColor() : std::nullopt;
    if (fill) {
        shape->setAttribute("fill", colorString(*fill));
        shape->setAttribute("fill-opacity", fixed6(component(fill->a)));
    } else {
        shape->setAttribute("fill", "none");
    }

    const std::optional<platform::Color> stroke = drawsStroke() ? strokeColor() : std::nullopt;
    if (stroke) {
        const float width = strokeWidth();
        shape->setAttribute("stroke-linecap", "round");
        shape->setAttribute("stroke-width", pixels(width));
        shape->setAttribute("stroke", colorString(*stroke));
        shape->setAttribute("stroke-opacity", fixed6(component(stroke->a)));
        shape->setAttribute("stroke-dasharray", dashArrayString(dashLineStyle(), width));
    } else {
        shape->setAttribute("stroke", "none");
    }
    into.appendChild(std::move(shape));
}

void ZQImageGraphic::ZQSVGExporterDrawInElement(ZQXmlElement& into) const
{
    // A graphic without a picture (or one that does not encode) draws nothing.
    const std::string png = archive::imageStringRepresentation(m_Image);
    if (png.empty())
        return;
    const platform::Size size = bounds().size;
    auto picture = element("image");
    picture->setAttribute("xmlns:xlink", xlinkNamespace);
    picture->setAttribute("x", "0");
    picture->setAttribute("y", "0");
    picture->setAttribute("width", pixels(size.width));
    picture->setAttribute("height", pixels(size.height));
    picture->setAttribute("xlink:href", "data:;base64," + png);
    // Stretched over the bounds, as drawn; viewers would otherwise fit it in.
    picture->setAttribute("preserveAspectRatio", "none");
    into.appendChild(std::move(picture));
}

// The text is laid out as draw() lays it out: at 72 dpi, to the bounds' width less the insets.
// Each line of the layout becomes a `text` at the line's used x and its baseline; its runs are
// the pieces of the character-format fragments inside the line.
void ZQTextGraphic::ZQSVGExporterDrawInElement(ZQXmlElement& into) const
{
    std::lock_guard lock(LayerMutex_);
    const platform::Size inset = textContainerInset();
    platform::AffineTransform toTextArea;
    toTextArea.translate(inset.width, inset.height);
    ZQXmlElement& area = into.appendChild(quillray::ZQSVGExporterSVGRepresentation(toTextArea));
    if (!m_TextStorage || m_TextStorage->isEmpty())
        return;

    QTextDocument& text = *m_TextStorage;
    ZQTextLayoutManager& manager = layoutManager();
    const bool wasAttached = manager.attachedText() == &text;
    manager.textContainer().width = bounds().size.width - 2 * inset.width;
    manager.attach(text);
    text.documentLayout()->documentSize(); // lays the whole text out
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (!layout)
            continue;
        const QPointF origin = layout->position();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            auto textLine = element("text");
            textLine->setAttribute("x", pixels(origin.x() + line.naturalTextRect().x()));
            textLine->setAttribute("y", pixels(origin.y() + line.y() + line.ascent()));
            // Blanks count, and nothing may stand between the runs.
            textLine->setAttribute("xml:space", "preserve");
            textLine->setWrittenInline(true);
            const int lineStart = block.position() + line.textStart();
            const int lineEnd = lineStart + line.textLength();
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (!fragment.isValid())
                    continue;
                const int start = std::max(lineStart, fragment.position());
                const int end = std::min(lineEnd, fragment.position() + fragment.length());
                if (start >= end)
                    continue;
                QString run = fragment.text().mid(start - fragment.position(), end - start);
                // A line separator ends the line on the page and shows nothing.
                run.remove(QChar::LineSeparator);
                if (run.isEmpty())
                    continue;
                QTextCharFormat attributes = fragment.charFormat();
                attributes.setFont(attributes.font().resolve(text.defaultFont()));
                insertTextToElementWithAttributes(run, *textLine, attributes);
            }
            area.appendChild(std::move(textLine));
        }
    }
    if (!wasAttached)
        manager.detach();
}

void ZQTextGraphic::insertTextToElementWithAttributes(const QString& text, ZQXmlElement& into,
                                                      const QTextCharFormat& attributes) const
{
    const QFont font = attributes.font();
    auto span = element("tspan");
    // The family the text is drawn with (a family that is not installed is substituted).
    span->setAttribute("font-family", QFontInfo(font).family().toStdString());
    const double size = font.pointSizeF() > 0 ? font.pointSizeF() : double(font.pixelSize());
    span->setAttribute("font-size", fixed6(size));
    // A run without a colour is drawn black.
    platform::Color color = platform::Color::black();
    if (attributes.hasProperty(QTextFormat::ForegroundBrush) && attributes.foreground().style() != Qt::NoBrush)
        color = platform::Color::fromQColor(attributes.foreground().color());
    span->setAttribute("fill", colorString(color));
    span->setAttribute("fill-opacity", fixed6(component(color.a)));
    span->setText(text.toStdString());
    if (font.bold())
        span->setAttribute("font-weight", "bold");
    if (font.italic())
        span->setAttribute("font-style", "italic");
    if (attributes.fontUnderline())
        span->setAttribute("text-decoration", "underline");
    into.appendChild(std::move(span));
}

} // namespace quillray
