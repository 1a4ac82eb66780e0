// Owner statements as PDF pages through cairo's PDF surface: letter-size
// pages, each with the title, the property and its page number, the table
// broken across pages with its header repeated, and on a statement's first
// page a bar chart of the property's receipts and disbursements by month.
// The text is set in DejaVu Sans Mono (found through fontconfig), so that
// the rows keep the columns of the text form. cairo is loaded by the first
// statement made (tool/cairo_library).
#pragma once

#include <memory>
#include <string>

#include "tool/owner_statement.h"

namespace morvane {

class StatementPdf {
 public:
  explicit StatementPdf(int year);
  ~StatementPdf();
  StatementPdf(const StatementPdf&) = delete;
  StatementPdf& operator=(const StatementPdf&) = delete;

  // One statement, from a new page.
  void add(const StatementRows& rows, const OwnerStatement& statement);
  // The document's bytes; false, with cairo's reason (or the loader's),
  // when it failed.
  bool finish(std::string& bytes, std::string& error);

 private:
  struct Cairo;
  std::unique_ptr<Cairo> cairo_;  // null when cairo could not be loaded
  std::string error_;
  int year_;
};

}  // namespace morvane
