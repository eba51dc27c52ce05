// The order in which the parked entries of one file come back: checked when one more goes off, so
// that the preview promises only what was checked, and named when an entry goes back without its
// lines.
#include "switches/ParkOutsideSteps.h"

#include <algorithm>
#include <map>
#include <numeric>
#include <set>
#include <vector>

namespace torvik::ParkOutside::detail {

namespace {

/// Orders tried of more than `kEveryOrderUpTo` entries.
constexpr std::size_t kSampledOrders = 24;

/// The orders to try of `count` entries: every one, or the given order, its reverse and shuffles
/// that are the same each time.
std::vector<std::vector<std::size_t>> ordersOf(std::size_t count) {
  std::vector<std::size_t> order(count);
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::vector<std::vector<std::size_t>> orders;
  if (count <= kEveryOrderUpTo) {
    do {
      orders.push_back(order);
    } while (std::next_permutation(order.begin(), order.end()));
    return orders;
  }
  orders.push_back(order);
  orders.emplace_back(order.rbegin(), order.rend());
  std::uint32_t state = 2654435761u;
  while (orders.size() < kSampledOrders) {
    for (std::size_t i = count; i > 1; --i) {
      state = state * 1664525u + 1013904223u;
      std::swap(order[i - 1], order[(state >> 16) % i]);
    }
    orders.push_back(order);
  }
  return orders;
}

const auto acceptEvery = [](std::string_view) { return true; };

} // namespace

bool everyOrderAgrees(std::string_view off, const std::string& key, const Parked& parked) {
  if (parked.size() < 2) {
    return true;
  }
  std::vector<const Parked::value_type*> entries;
  for (const Parked::value_type& entry : parked) {
    entries.push_back(&entry);
  }
  // The text of each set of entries back (a set marked by who is back), and the steps tried: a
  // step from a set is the same in every order that reaches that set.
  using Back = std::vector<bool>;
  std::map<Back, std::string> texts{{Back(entries.size(), false), std::string(off)}};
  std::set<std::pair<Back, std::size_t>> tried;
  for (const std::vector<std::size_t>& order : ordersOf(entries.size())) {
    Back back(entries.size(), false);
    for (const std::size_t index : order) {
      Back then = back;
      then[index] = true;
      if (tried.insert({back, index}).second) {
        Parked still;
        for (std::size_t i = 0; i < entries.size(); ++i) {
          if (!then[i]) {
            still.insert(*entries[i]);
          }
        }
        const Expected<Put, ServerSwitch::SwitchError> put =
            putBack(texts.at(back), key, entries[index]->first, entries[index]->second, still, acceptEvery);
        if (!put) {
          return false;
        }
        const auto [known, added] = texts.emplace(then, put->text);
        if (!added && known->second != put->text) {
          return false;
        }
      }
      back = std::move(then);
    }
  }
  return true;
}

bool backByItsLinesAfterTheOthers(std::string_view text,
                                  const std::string& key,
                                  const std::string& name,
                                  const ParkedStore::Entry& entry,
                                  const Parked& others) {
  const std::optional<std::vector<std::string>> keys = JSONSpanEditor::memberKeys(text, {key});
  if (others.empty() || !keys) {
    return false;
  }
  std::string now(text);
  Parked still = others;
  for (const std::string& other : order(*keys, others)) {
    const auto parked = still.find(other);
    if (parked == still.end()) {
      continue;
    }
    const ParkedStore::Entry kept = parked->second;
    still.erase(parked);
    Expected<Put, ServerSwitch::SwitchError> put = putBack(now, key, other, kept, still, acceptEvery);
    if (!put) {
      return false;
    }
    now = std::move(put->text);
  }
  const Expected<Put, ServerSwitch::SwitchError> put = putBack(now, key, name, entry, {}, acceptEvery);
  return put && put->linesBack;
}

LineBreaks lineBreaksOf(std::string_view text) {
  bool pairs = false;
  bool alone = false;
  for (std::size_t at = text.find('\n'); at != std::string_view::npos; at = text.find('\n', at + 1)) {
    (at > 0 && text[at - 1] == '\r' ? pairs : alone) = true;
    if (pairs && alone) {
      return LineBreaks::asKept;
    }
  }
  return pairs ? LineBreaks::carriageReturnLineFeed : alone ? LineBreaks::lineFeed : LineBreaks::asKept;
}

namespace {

std::string converted(std::string_view kept, LineBreaks breaks) {
  std::string written;
  written.reserve(kept.size() + kept.size() / 16);
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const bool pair = kept[i] == '\r' && i + 1 < kept.size() && kept[i + 1] == '\n';
    if (kept[i] == '\n' || pair) {
      written += breaks == LineBreaks::lineFeed ? "\n" : "\r\n";
      i += pair ? 1 : 0;
    } else {
      written += kept[i];
    }
  }
  return written;
}

/// True when the kept texts break their lines the other way only.
bool brokenTheOtherWay(std::initializer_list<std::string_view> kept, LineBreaks breaks) {
  bool pairs = false;
  bool alone = false;
  for (const std::string_view part : kept) {
    switch (lineBreaksOf(part)) {
    case LineBreaks::lineFeed:
      alone = true;
      break;
    case LineBreaks::carriageReturnLineFeed:
      pairs = true;
      break;
    case LineBreaks::asKept:
      if (part.find('\n') != std::string_view::npos) {
        return false; // both ways already
      }
      break;
    }
  }
  return pairs != alone && (breaks == LineBreaks::lineFeed ? pairs : alone);
}

} // namespace

std::string withLineBreaks(std::string kept, LineBreaks breaks) {
  if (breaks == LineBreaks::asKept || !brokenTheOtherWay({kept}, breaks)) {
    return kept;
  }
  return converted(kept, breaks);
}

ParkedStore::Entry withLineBreaks(ParkedStore::Entry entry, LineBreaks breaks) {
  const ParkedStore::Lines* lines = entry.lines ? &*entry.lines : nullptr;
  const std::string_view none;
  if (breaks == LineBreaks::asKept) {
    return entry;
  }
  // Where the file broke its lines one way when the entry went off, it goes back as it was kept
  // while the file still does, and else written the file's way now; kept by an older torvik, it
  // is written so where all of it breaks them the other way only.
  const std::string_view now = breaks == LineBreaks::lineFeed ? "\n" : "\r\n";
  if (lines != nullptr && lines->lineBreak) {
    if (*lines->lineBreak == now) {
      return entry;
    }
  } else if (!brokenTheOtherWay({entry.raw, lines ? std::string_view(lines->lead) : none,
                                 lines ? std::string_view(lines->trail) : none,
                                 lines && lines->toComma ? std::string_view(*lines->toComma) : none,
                                 lines ? std::string_view(lines->previousToComma) : none,
                                 lines && lines->gap ? std::string_view(lines->gap->text) : none},
                                breaks)) {
    return entry;
  }
  entry.raw = converted(entry.raw, breaks);
  if (entry.lines) {
    for (std::string* part : {&entry.lines->lead, &entry.lines->trail, &entry.lines->previousToComma}) {
      *part = converted(*part, breaks);
    }
    if (entry.lines->toComma) {
      entry.lines->toComma = converted(*entry.lines->toComma, breaks);
    }
    if (entry.lines->gap) {
      entry.lines->gap->text = converted(entry.lines->gap->text, breaks);
    }
    entry.lines->lineBreak = std::string(now);
  }
  return entry;
}

} // namespace torvik::ParkOutside::detail
