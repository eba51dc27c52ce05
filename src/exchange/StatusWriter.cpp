#include "exchange/StatusWriter.h"

#include "masking/VisibleText.h"
#include "platform/Date.h"
#include "platform/FileIO.h"
#include "status/StatusReport.h"

namespace torvik {

StatusWriter::StatusWriter(Loop& loop, Executor& executor, std::filesystem::path directory, Build build)
    : m_loop(loop), m_executor(executor), m_directory(std::move(directory)), m_build(std::move(build)) {}

StatusWriter::~StatusWriter() {
  if (m_pending) {
    m_loop.cancel(*m_pending);
  }
}

void StatusWriter::scheduleWrite() {
  schedule(m_build);
}

void StatusWriter::schedule(Build build) {
  if (m_pending) {
    return; // absorbed by the write that is pending
  }
  m_scheduled = std::move(build);
  m_pending = m_loop.after(kCoalescing, [this, weak = m_owner.weak()] {
    if (!weak.expired()) {
      fire();
    }
  });
}

void StatusWriter::writeWaitingNow() {
  if (!m_pending) {
    return;
  }
  m_loop.cancel(*m_pending);
  fire();
}

void StatusWriter::setOnWrite(std::function<void(std::optional<std::string> error)> onWrite) {
  m_onWrite = std::move(onWrite);
}

void StatusWriter::fire() {
  // Notices from now on start a new wait, also while this write is still on its way.
  m_pending.reset();
  const Build build = std::move(m_scheduled);
  m_scheduled = {};
  std::optional<TorvikStatus> status = build ? build() : std::nullopt;
  if (!status) {
    return;
  }
  if (m_writing) {
    m_waiting = std::move(*status); // an older one that waited is never written: this one is newer
    return;
  }
  startWrite(std::move(*status));
}

void StatusWriter::startWrite(TorvikStatus status) {
  m_writing = true;
  runThenPost(
      m_executor, m_loop, m_owner.weak(),
      [ticket = m_order.next(), directory = m_directory,
       status = std::move(status)](std::stop_token) -> std::optional<std::string> {
        std::optional<std::string> error;
        // Skipped when a later snapshot is on disk already: that is no error.
        ticket.runIfNewest([&] { error = write(status, directory); });
        return error;
      },
      [this](std::optional<std::string> error) {
        if (m_onWrite) {
          m_onWrite(std::move(error));
        }
        written();
      });
}

void StatusWriter::written() {
  m_writing = false;
  if (m_waiting) {
    TorvikStatus next = std::move(*m_waiting);
    m_waiting.reset();
    startWrite(std::move(next));
  }
}

std::optional<std::string> StatusWriter::write(const TorvikStatus& status,
                                               const std::filesystem::path& directory) {
  if (const auto error = FileIO::ensurePrivateDirectory(directory)) {
    return error->message();
  }
  if (auto error = writePrivate(status.encoded(), directory / "status.json")) {
    return error;
  }
  return writePrivate(markdown(status), directory / "status.md");
}

std::string StatusWriter::markdown(const TorvikStatus& status) {
  std::string text = "# torvik status\n\nWritten " + IsoDate::format(status.generated) + " by torvik " +
                     status.appVersion + ". Rewritten whenever its results change.\n\n";
  for (const std::string& line : StatusReport::problemLines(status, status.generated)) {
    text += line;
    text += '\n';
  }
  // Read in a terminal too: what servers and config files wrote shows there, never acts.
  return VisibleText::lines(text);
}

std::optional<std::string> StatusWriter::writePrivate(std::string_view bytes,
                                                      const std::filesystem::path& file) {
  if (const auto error = FileIO::writeAtomically(file, bytes, 0600)) {
    return error->message();
  }
  return std::nullopt;
}

} // namespace torvik
