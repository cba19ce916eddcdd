/*
 * Checks the store that keeps uploaded bytes from put_upload, which returns a token, until
 * take_upload hands them out once for it. append_upload adds to an upload between the two, and
 * held counts the bytes stored.
 */
#include "host/page_uploads.hpp"

#include <gtest/gtest.h>

namespace kalvo::host {

TEST(PageUploads, EachUploadIsTakenOnceAndTheOldestUnclaimedGoFirst) {
    PageUploads uploads;
    const auto first = put_upload(uploads, {1, 2, 3});
    EXPECT_EQ(take_upload(uploads, first), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_FALSE(take_upload(uploads, first));
    EXPECT_FALSE(take_upload(uploads, "1-0"));

    const auto forgotten = put_upload(uploads, {9});
    std::string last;
    // Eight newer uploads push out the forgotten one, while the last of them, holding 7, is still
    // there.
    for (int i = 0; i < 8; ++i) last = put_upload(uploads, {static_cast<std::uint8_t>(i)});
    EXPECT_FALSE(take_upload(uploads, forgotten));
    EXPECT_EQ(take_upload(uploads, last), (std::vector<std::uint8_t>{7}));
    EXPECT_NE(first, forgotten);
}

TEST(PageUploads, PiecesAppendToOneUploadWithinItsBound) {
    PageUploads uploads;
    const auto now = UploadClock::now();
    const auto token = put_upload(uploads, {1, 2}, now, 5);
    const std::uint8_t more[] = {3, 4, 5};
    // One byte from the start, then two from the second position, add 3, 4 and 5: held goes from 2
    // to 3 to 5.
    EXPECT_EQ(append_upload(uploads, token, more, 1, now), AppendOutcome::appended);
    EXPECT_EQ(append_upload(uploads, token, more + 1, 2, now + kUploadLifetime / 2), AppendOutcome::appended);
    EXPECT_EQ(uploads.held, 5u);
    // each piece starts the lifetime afresh
    EXPECT_EQ(take_upload(uploads, token, now + kUploadLifetime), (std::vector<std::uint8_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(append_upload(uploads, token, more, 1, now), AppendOutcome::unknown) << "taken already";

    // a piece that takes the upload over the bound drops it whole
    const auto large = put_upload(uploads, std::vector<std::uint8_t>(kMaxUploadBytes - 1), now);
    // This byte lands exactly on kMaxUploadBytes and is accepted; the next one goes over.
    EXPECT_EQ(append_upload(uploads, large, more, 1, now), AppendOutcome::appended);
    EXPECT_EQ(append_upload(uploads, large, more, 1, now), AppendOutcome::too_large);
    EXPECT_FALSE(take_upload(uploads, large, now));
    EXPECT_EQ(uploads.held, 0u);
}

}  // namespace kalvo::host
