/*
 * Parses a dictionary whose array counts the reference 1 0 R as one element, then reads the
 * trailing integer from the same parser.
 */
#include "parser/pdf_parser.h"

#include <gtest/gtest.h>

using namespace vantrel;
using namespace vantrel::parser;

TEST(Smoke, Basic) {
  PDFParser p(std::string_view("<< /A [1 0 R 2 3.5 (x) <41>] /B true >> 7"));
  auto o = p.parse_object();
  ASSERT_TRUE(o.is_dict());
  EXPECT_EQ(o.as_dict().at("A").as_array().size(), 5u);
  EXPECT_EQ(p.parse_object().as_int(), 7);
}
