/*
 * Both entry points go through perform, which answers the set failure or else the real writer's
 * result.
 */
#include "platform/testing/FakeImageFileWriter.h"

namespace platform::testing {

ImageWriteResult FakeImageFileWriter::perform(const QImage& image, int typeIndex, const std::string& path,
                                              bool background)
{
    // Recorded before the failure check, so writes() also lists the attempts that failed.
    writes_.push_back({image.size(), typeIndex, path, background});
    if (!failure_.empty())
        return {failure_};
    return real_.write(image, typeIndex, path);
}

ImageWriteResult FakeImageFileWriter::write(const QImage& image, int typeIndex, const std::string& path)
{
    return perform(image, typeIndex, path, false);
}

void FakeImageFileWriter::writeInBackground(QImage image, int typeIndex, std::string path, Completion done)
{
    const ImageWriteResult result = perform(image, typeIndex, path, true);
    // An empty completion is allowed; the write has happened all the same.
    if (done)
        done(result);
}

} // namespace platform::testing
