// A drag's pasteboard asks the drag's content once per format, however often it is read: a
// source in another program answers each read over the window system, and need not answer a
// second one as it answered the first.
#include "platform/desktop/Pasteboard.h"

#include <QMimeData>
#include <QStringList>

#include <gtest/gtest.h>

#include <map>

namespace {

// Content whose every read is counted; after the first read of a format it answers nothing,
// as a source that has let its data go does.
class OnceAnsweringMimeData : public QMimeData {
public:
    mutable std::map<QString, int> reads;
    mutable int formatLists = 0;

    QStringList formats() const override
    {
        ++formatLists;
        return {QStringLiteral("text/uri-list"), QStringLiteral("text/plain")};
    }
    bool hasFormat(const QString& format) const override { return formats().contains(format); }

protected:
    QVariant retrieveData(const QString& format, QMetaType) const override
    {
        if (reads[format]++ > 0)
            return QVariant();
        return format == "text/uri-list" ? QByteArray("file:///tmp/a.png\r\n") : QByteArray("a text");
    }
};

TEST(DragPasteboard, EachFormatIsAskedOnceAndAnswersTheSameBytesEveryTime)
{
    OnceAnsweringMimeData mime;
    const auto board = platform::Pasteboard::overMimeData(mime);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(board->types(), (std::vector<std::string>{"text/uri-list", "text/plain"}));
        EXPECT_EQ(board->dataForType("text/uri-list"), QByteArray("file:///tmp/a.png\r\n"));
        EXPECT_EQ(board->dataForType("text/plain"), QByteArray("a text"));
        EXPECT_EQ(board->dataForType("image/png"), std::nullopt) << "not offered";
    }
    EXPECT_EQ(mime.reads["text/uri-list"], 1);
    EXPECT_EQ(mime.reads["text/plain"], 1);
    EXPECT_EQ(mime.reads.count("image/png"), 0u);
    EXPECT_EQ(mime.formatLists, 1);
}

} // namespace
