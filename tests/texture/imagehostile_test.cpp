// Image files of a few dozen bytes that declare huge pictures, huge chunks or
// huge archive entries: each is refused before anything is allocated for it,
// with a warning that says why. The whole executable runs under the memory
// cap of support/hostile.h, so a reader that obeys such a file ends the test.
#include <gtest/gtest.h>

#include <string>

#include "core/vfs.h"
#include "support/hostile.h"
#include "support/testsupport.h"
#include "texture/image.h"

namespace {

class ImageHostileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestInitConsole();
        const std::string dir = TestTempDir();
        CopyHostileFixtures(dir, {"png-text-2gb.png", "png-16384.png", "png-4096-short.png", "png-too-many-pixels.png",
                                  "jpg-16384-baseline.jpg", "jpg-4096-short.jpg", "jpg-16384-progressive.jpg",
                                  "jpg-4096-progressive.jpg", "zip-tga-claim.zip", "zip-jpg-claim.zip",
                                  "zip-png-claim.zip"});
        testing::internal::CaptureStdout();
        vfs_startup(dir.c_str());
        testing::internal::GetCapturedStdout();
    }
    void TearDown() override { vfs_shutdown(); }
};

} // namespace

TEST_F(ImageHostileTest, OversizedDeclarationsAreRefusedBeforeAllocating)
{
    const std::string pixels = std::to_string(IMAGE_MAX_PIXELS);
    struct Case {
        const char* path;
        const char* format;
        std::string reason;
    } cases[] = {
        // The text chunk is passed over unread: the file ends long before its claim.
        {"png-text-2gb.png", "PNG", "read past the end of the file"},
        {"png-16384.png", "PNG", "16384 x 16384 pixels, more than " + pixels + " in all"},
        // 64 MB of rows cannot come from 41 bytes, even at deflate's best ratio.
        {"png-4096-short.png", "PNG", "4096 x 4096 pixels need at least 65027 bytes, the file has 41"},
        {"png-too-many-pixels.png", "PNG", "8192 x 4097 pixels, more than " + pixels + " in all"},
        {"jpg-16384-baseline.jpg", "JPEG", "16384 x 16384 pixels, more than " + pixels + " in all"},
        // 262144 blocks of at least one bit each.
        {"jpg-4096-short.jpg", "JPEG", "4096 x 4096 pixels need at least 32768 bytes, the file has 138"},
        {"jpg-16384-progressive.jpg", "JPEG", "16384 x 16384 pixels, more than " + pixels + " in all"},
        {"jpg-4096-progressive.jpg", "JPEG", "4096 x 4096 pixels need at least 32768 bytes, the file has 27"},
        // The archive claims 2 GB, which the length check would have passed;
        // an entry whose claim cannot be true is never read.
        {"claim.tga", "TGA", "its header could not be read"},
        // The JPEG reader would take the claimed 2 GB into memory whole.
        {"claim.jpg", "JPEG", "the file could not be read whole"},
        {"claim.png", "PNG", "read past the end of the file"},
    };
    CMemoryCap cap;
    CWatchdog watchdog(60);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Standard error is not captured: a reader that breaks the memory cap
        // must leave ASan's report in the test's output.
        CConsoleCapture capture;
        Image image;
        image.Create(2, 2, 24);
        EXPECT_FALSE(image.Load(c.path));
        EXPECT_TRUE(image.IsEmpty());
        const std::string expected =
            std::string("^14Warning: ") + c.format + " image ^13" + c.path + "^15 refused: " + c.reason;
        EXPECT_TRUE(capture.Contains(expected)) << capture.All();
        EXPECT_EQ(capture.Messages().size(), 1u) << capture.All();
    }
}

TEST_F(ImageHostileTest, ImagesWithinTheLimitsStillLoad)
{
    // The largest picture allowed, as a PNG whose rows deflate far: the bound
    // from the file's length must not refuse honest compression.
    const std::string dir = TestTempDir();
    Image big;
    big.Create(4096, 4096, 8);
    CConsoleCapture capture;
    ASSERT_TRUE(big.SavePNG((dir + "/flat.png").c_str(), true));
    vfs_shutdown();
    testing::internal::CaptureStdout();
    vfs_startup(dir.c_str());
    testing::internal::GetCapturedStdout();
    Image back;
    ASSERT_TRUE(back.Load("flat.png")) << capture.All();
    EXPECT_EQ(back.width * back.height, IMAGE_MAX_PIXELS);
    EXPECT_FALSE(capture.Contains("refused")) << capture.All();
}
