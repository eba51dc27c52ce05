#include "ui/base/QtText.h"

#include "masking/VisibleText.h"

#include <unordered_map>

namespace torvik::QtText {

namespace {

// The texts that changed on their way to a view, by what the view got: a view hands a name back
// as it shows it. Only such texts are kept (they are rare), and only so many.
constexpr std::size_t kRememberedTexts = 4096;

std::unordered_map<std::string, std::string>& shownTexts() {
  thread_local std::unordered_map<std::string, std::string> texts;
  return texts;
}

QString utf8(std::string_view value) {
  return QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size()));
}

// The shown text, remembered with the core's text when the two differ.
QString shownFor(std::string_view value, const std::string& shown) {
  if (shown == value) {
    return utf8(value);
  }
  auto& texts = shownTexts();
  if (texts.size() >= kRememberedTexts) {
    texts.clear();
  }
  QString result = utf8(shown);
  texts.insert_or_assign(result.toStdString(), std::string(value));
  return result;
}

} // namespace

QString text(std::string_view value) {
  return shownFor(value, VisibleText::lines(value));
}

QString line(std::string_view value) {
  return shownFor(value, VisibleText::line(value));
}

std::string core(const QString& shown) {
  std::string text = shown.toStdString();
  const auto& texts = shownTexts();
  if (const auto found = texts.find(text); found != texts.end()) {
    return found->second;
  }
  return text;
}

} // namespace torvik::QtText
