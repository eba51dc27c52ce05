// torvik-mcp: the stdio MCP status server that agents start, and the tool-filter proxy.
#include "helper/HelperEntry.h"

int main(int argc, char** argv) {
  return torvik::HelperEntry::run(argc, argv);
}
