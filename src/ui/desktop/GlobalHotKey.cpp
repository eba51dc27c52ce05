#include "ui/desktop/GlobalHotKey.h"

#include "model/AppPreferences.h"

namespace torvik {

GlobalHotKey::GlobalHotKey(std::unique_ptr<KeyGrabber> grabber, QObject* parent)
    : QObject(parent), m_grabber(std::move(grabber)) {
  m_grabber->onPressed = [this] {
    // A grab kept while recording must not toggle the panel meanwhile.
    if (m_action && !m_isRecording) {
      m_action();
    }
  };
  // A refusal that comes after the grab reads as taken; the next sync tries again.
  m_grabber->onRefused = [this] {
    if (m_registered) {
      m_registered.reset();
      setTaken(true);
    }
  };
}

GlobalHotKey::~GlobalHotKey() {
  m_grabber->onPressed = nullptr;
  m_grabber->onRefused = nullptr;
  release();
}

void GlobalHotKey::start(std::shared_ptr<UserDefaults> defaults, std::function<void()> action) {
  if (m_started) {
    return;
  }
  m_started = true;
  m_defaults = std::move(defaults);
  m_action = std::move(action);
  sync();
}

void GlobalHotKey::sync() {
  if (!m_defaults) {
    return;
  }
  const bool hotKeyOn = AppPreferences::loadOpenPanelHotKey(*m_defaults);
  if (m_isRecording && hotKeyOn && m_registered && m_grabber->keepsGrabWhileRecording()) {
    return;
  }
  const bool wanted = hotKeyOn && !m_isRecording;
  if (!wanted) {
    release();
    if (!m_isRecording) {
      setTaken(false);
    }
    return;
  }
  const PanelShortcut shortcut = PanelShortcut::load(*m_defaults);
  if (m_registered == shortcut) {
    return;
  }
  release();
  if (m_grabber->grab(shortcut)) {
    m_registered = shortcut;
    setTaken(false);
  } else {
    setTaken(true);
  }
}

void GlobalHotKey::setRecording(bool recording) {
  if (m_isRecording == recording) {
    return;
  }
  m_isRecording = recording;
  Q_EMIT isRecordingChanged();
  sync();
}

void GlobalHotKey::release() {
  if (m_registered) {
    m_grabber->release();
    m_registered.reset();
  }
}

void GlobalHotKey::setTaken(bool taken) {
  if (m_isTaken != taken) {
    m_isTaken = taken;
    Q_EMIT isTakenChanged();
  }
}

} // namespace torvik
