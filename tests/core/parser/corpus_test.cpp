// Every sample PDF, read start to end by the lexer and the object parser
// (stepping past errors as a caller must), ends without a crash.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "corpus_files.h"

#include "error/error.h"
#include "model/shared_bytes.h"
#include "parser/lexer.h"
#include "parser/pdf_parser.h"

using namespace vantrel;

// Each sample file goes through two loops, the lexer's and the parser's. Each loop is capped at a
// step count proportional to the file size, so a reader that stops advancing fails the test
// instead of hanging.
TEST(Corpus, EveryFileLexesAndParsesToTheEnd) {
  const auto paths = test_corpus::corpus_pdfs();
  if (paths.empty()) GTEST_SKIP() << vantrel::test_corpus::absent();
  std::size_t files = 0;
  for (const auto& path : paths) {
    ++files;
    model::SharedBytes bytes = model::map_file(path.string());
    SCOPED_TRACE(path.string());

    parser::PSBaseParser lexer(bytes);
    std::size_t steps = 0;
    // Every token or skipped error moves the position by at least one byte, so size + 1 steps
    // always reach the end.
    for (; steps <= bytes.size() + 1; ++steps) {
      const std::size_t before = lexer.tell();
      try {
        if (!lexer.next_token()) break;
      } catch (const PdfError&) {
        // An error that left the position unmoved would repeat forever, so the loop steps one byte
        // past it.
        if (lexer.tell() <= before) lexer.set_pos(before + 1);
      }
    }
    EXPECT_LE(steps, bytes.size() + 1);

    parser::PDFParser parser(bytes);
    std::size_t last_error_pos = std::string::npos;
    for (steps = 0; steps <= 2 * bytes.size() + 2; ++steps) {
      try {
        parser.parse_object();
      } catch (const PdfError& e) {
        // Only an end-of-input error with nothing left ends the parse; other errors are stepped
        // past.
        if (e.kind() == ErrorKind::UnexpectedEof && parser.remaining().empty()) break;
        // The same error position twice in a row means the parser is stuck, so one byte is
        // skipped.
        if (parser.tell() == last_error_pos) parser.seek(parser.tell() + 1);
        last_error_pos = parser.tell();
      }
    }
    EXPECT_LE(steps, 2 * bytes.size() + 2);
  }
  EXPECT_GT(files, 0u);
}
