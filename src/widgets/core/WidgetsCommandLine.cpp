/*
 * Reads the arguments in two passes: the loop only collects what was given, and the checks after
 * it refuse combinations that don't fit before any action's values are filled in. Names of widgets
 * and sizes are resolved against the bundle, so a command that comes back for `--add` names a size
 * its widget has. Every refusal returns its message as the error and no command.
 */
#include "widgets/core/WidgetsCommandLine.h"

#include "platform/CommandLineOptions.h"

#include <optional>

namespace torvik::WidgetsCommandLine {

// This text is written by hand apart from the options table in parse(), so a new option has to be
// entered in both.
std::string usage() {
  return "usage: torvik-widgets [--demo] [--gallery | --add status|problems|agents [--family small|medium]]\n"
         "       torvik-widgets [--demo] --render <folder>\n"
         "       torvik-widgets --help | --version\n"
         "\n"
         "Shows torvik's desktop widgets from the status the application writes.\n"
         "  --gallery   show the gallery to place a widget from, beside the widgets placed\n"
         "  --add       place a widget (its first size unless --family names another it has)\n"
         "  --family    with --add, the size of the widget: small or medium\n"
         "  --render    draw every widget in light and dark into PNG files in <folder>, then exit\n"
         "  --demo      show the snapshot of torvik --demo --demo-widgets; placements are not kept\n"
         "  --version   print the version and exit\n"
         "  -h, --help  print this help and exit\n";
}

Expected<WidgetsCommand, std::string> parse(const std::vector<std::string>& arguments) {
  // The help and the version answer wherever they stand among arguments that are all its own, so
  // that a mistyped word beside them is refused rather than passed over.
  static constexpr CommandLineOptions::Option kOptions[] = {
      {"--help"},    {"-h"},          {"--version"},      {"--demo"},
      {"--gallery"}, {"--add", true}, {"--family", true}, {"--render", true},
  };
  const auto given = CommandLineOptions::read(arguments, kOptions);
  if (!given) {
    return Unexpected(given.error());
  }
  WidgetsCommand command;
  std::optional<std::string> added;
  std::optional<std::string> family;
  std::optional<std::string> render;
  bool gallery = false;
  // Help and version return at the first one met, before the combination checks: `--render out
  // --add status --help` still gives help. An option given twice keeps its last value.
  for (const auto& option : *given) {
    if (option.name == "--help" || option.name == "-h") {
      command.action = WidgetsCommand::Action::help;
      return command;
    } else if (option.name == "--version") {
      command.action = WidgetsCommand::Action::version;
      return command;
    } else if (option.name == "--demo") {
      command.demo = true;
    } else if (option.name == "--gallery") {
      gallery = true;
    } else if (option.name == "--add") {
      added = option.value;
    } else if (option.name == "--family") {
      family = option.value;
    } else {
      // What is left here is `--render`. A new entry in kOptions needs its own branch above, or
      // its value would be taken for the folder.
      render = option.value;
    }
  }
  if (render && added) {
    return Unexpected(std::string("--render and --add do not go together"));
  }
  if (gallery && (render || added)) {
    return Unexpected(std::string("--gallery goes with neither --add nor --render"));
  }
  if (gallery) {
    command.action = WidgetsCommand::Action::gallery;
  }
  // This also refuses `--gallery --family small`, since the gallery check above looks only at
  // `--render` and `--add`.
  if (family && !added) {
    return Unexpected(std::string("--family belongs to --add"));
  }
  if (render) {
    if (render->empty()) {
      return Unexpected(std::string("--render needs a folder"));
    }
    command.action = WidgetsCommand::Action::render;
    command.renderFolder = *render;
    return command;
  }
  if (added) {
    const TorvikWidget* widget = TorvikWidgetsBundle::byShortName(*added);
    if (!widget) {
      return Unexpected("no widget is called " + *added + " (status, problems or agents)");
    }
    command.action = WidgetsCommand::Action::add;
    command.kind = widget->id;
    // The default is the first family in the widget's list, so the order of that list matters and
    // it must not be empty.
    command.family = widget->families.front();
    if (family) {
      const auto size = TorvikWidgetsBundle::familyFromShortName(*family);
      if (!size) {
        return Unexpected("no size is called " + *family + " (small or medium)");
      }
      // A size can be a known name and still not be offered by this widget, hence the second check
      // after the lookup.
      if (!widget->supports(*size)) {
        return Unexpected("the " + *added + " widget has no " + *family + " size");
      }
      command.family = *size;
    }
  }
  // With no option, or with `--demo` alone, the action is still the default, show.
  return command;
}

} // namespace torvik::WidgetsCommandLine
