#pragma once
// Test backend of ImageFileWriter: records every write (picture size, type index, path) and
// either fails with a set message or writes the file for real with the real encoders, at
// once, so tests can read it back. writeInBackground runs synchronously: its completion has
// been called when it returns.
#include "platform/desktop/ImageFileWriter.h"

#include <QSize>

#include <vector>

namespace platform::testing {

class FakeImageFileWriter final : public ImageFileWriter {
public:
    struct Write {
        QSize size;
        int typeIndex = -1;
        std::string path;
        bool background = false;
    };

    ImageWriteResult write(const QImage& image, int typeIndex, const std::string& path) override;
    void writeInBackground(QImage image, int typeIndex, std::string path, Completion done) override;

    // The next writes fail with this message (empty: they write again).
    void setFailure(std::string error) { failure_ = std::move(error); }
    const std::vector<Write>& writes() const { return writes_; }

private:
    ImageWriteResult perform(const QImage& image, int typeIndex, const std::string& path, bool background);

    QtImageFileWriter real_;
    std::string failure_;
    std::vector<Write> writes_;
};

} // namespace platform::testing
