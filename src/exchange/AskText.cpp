#include "exchange/AskText.h"

namespace torvik::AskText {

std::string title(const AgentAsk& ask, bool namesServer) {
  const std::string tool = ask.tool.value_or("a tool");
  const std::string inServer = namesServer ? " in " + ask.server : std::string();
  const std::string server = namesServer ? ask.server : std::string("this server");
  std::string change;
  switch (ask.action) {
  case AgentAsk::Action::hideTool:
    change = "hide " + tool + inServer;
    break;
  case AgentAsk::Action::showTool:
    change = "show " + tool + " again" + inServer;
    break;
  case AgentAsk::Action::turnOff:
    change = "turn " + server + " off";
    break;
  case AgentAsk::Action::turnOn:
    change = "turn " + server + " on";
    break;
  }
  return ask.agent + " asks to " + change;
}

} // namespace torvik::AskText
