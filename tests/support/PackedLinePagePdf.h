#pragma once
// A PDF page that is cheap to carry and costly to draw: 612 x 792 points whose FlateDecode
// content stream unpacks to megabytes of lines, for each of which the renderer builds a path.
// 40 MB of drawing packs into a few hundred KB and costs a PDF renderer gigabytes and many
// seconds.
#include <QByteArray>

#include <vector>

namespace testsupport {

inline QByteArray packedLinePagePdf(int megabytes)
{
    QByteArray drawing;
    drawing.reserve(qsizetype(megabytes) * 1024 * 1024 + 64);
    QByteArray cycle; // 128 lines, repeated: they pack well
    for (int j = 0; j < 128; ++j)
        cycle += QByteArray::number(j * 4) + ' ' + QByteArray::number(j * 6) + " m " + QByteArray::number(612 - j * 4)
            + ' ' + QByteArray::number(792 - j * 6) + " l S\n";
    while (drawing.size() < qsizetype(megabytes) * 1024 * 1024)
        drawing += cycle;
    const QByteArray stream = qCompress(drawing, 6).mid(4); // the zlib stream without Qt's length
    QByteArray pdf = "%PDF-1.4\n";
    std::vector<qsizetype> offsets;
    const auto object = [&](const QByteArray& body) {
        offsets.push_back(pdf.size());
        pdf += QByteArray::number(qsizetype(offsets.size())) + " 0 obj\n" + body + "\nendobj\n";
    };
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>");
    object("<< /Length " + QByteArray::number(stream.size()) + " /Filter /FlateDecode >>\nstream\n" + stream
           + "\nendstream");
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 5\n0000000000 65535 f \n";
    for (qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

} // namespace testsupport
