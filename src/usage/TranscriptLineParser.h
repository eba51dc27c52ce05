#pragma once

#include "usage/HistoryLines.h"
#include "usage/JsonLineReader.h"
#include "usage/TranscriptLine.h"

namespace torvik::TranscriptLineParser {

/// What the single pass made of a line.
using Verdict = JsonLineReader::Verdict;

/// Checks a whole line as strict JSON, as the document parser would, keeping only the members a
/// transcript line is read for, into `into`. `unsure` where the pass cannot judge alone: an escape
/// in a key or a kept value, a number with an exponent or of very many digits, deep nesting, a
/// byte order mark.
Verdict parse(HistoryLines::Line& line, TranscriptLine& into);

} // namespace torvik::TranscriptLineParser
