#include "shell/UAuthorInfo.h"

#include <gtest/gtest.h>

using namespace qm;

TEST(AuthorInfo, DonationPageFollowsTheInterfaceLanguage)
{
    EXPECT_EQ(DonatePageUrlFor("https://example.org/", "it"), "https://example.org/it/donate/");
    EXPECT_EQ(DonatePageUrlFor("https://example.org/", "de"), "https://example.org/de/donate/");
    EXPECT_EQ(DonatePageUrlFor("https://example.org/", "pt"), "https://example.org/en/donate/");
    EXPECT_EQ(DonatePageUrlFor("https://example.org/", ""), "https://example.org/en/donate/");
    // A base given without its closing slash still gives a well-formed address.
    EXPECT_EQ(DonatePageUrlFor("https://example.org", "fr"), "https://example.org/fr/donate/");
    // Without a web site there is no page to open.
    EXPECT_EQ(DonatePageUrlFor("", "it"), "");
}

TEST(AuthorInfo, ContactIsEmptyUnlessTheBuildGivesIt)
{
    EXPECT_FALSE(AuthorContact().Name.empty());
    EXPECT_EQ(AuthorContact().WebSite, "");
    EXPECT_EQ(AuthorContact().SupportEmail, "");
}
