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
    for (int i = 0; i < 8; ++i) last = put_upload(uploads, {static_cast<std::uint8_t>(i)});
    EXPECT_FALSE(take_upload(uploads, forgotten));
    EXPECT_EQ(take_upload(uploads, last), (std::vector<std::uint8_t>{7}));
    EXPECT_NE(first, forgotten);
}

}  // namespace kalvo::host
