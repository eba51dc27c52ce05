// The comparison peer of TorvikMcpBench: a minimal status server written with the official MCP
// SDK that does the same work as torvik-mcp for one session (handshake, tool list, a status
// report read afresh from the status file). Run with NODE_PATH set to tests/e2e/node_modules.
const fs = require("node:fs");
const { McpServer } = require("@modelcontextprotocol/sdk/server/mcp.js");
const { StdioServerTransport } = require("@modelcontextprotocol/sdk/server/stdio.js");

const server = new McpServer({ name: "sdk-status", version: "1.0.0" });
const report = () => {
  const status = JSON.parse(fs.readFileSync(process.env.TORVIK_STATUS_FILE, "utf8"));
  const lines = [status.summary, `${status.counts.total} servers, ${status.counts.broken} broken.`];
  for (const s of status.servers) lines.push(`- ${s.name}: ${s.status}`);
  return { content: [{ type: "text", text: lines.join("\n") }] };
};
for (const name of ["torvik_status", "torvik_problems", "torvik_switches"]) {
  server.registerTool(name, { title: name, description: "Status from the status file.", annotations: { readOnlyHint: true } }, async () => report());
}
server.registerTool("torvik_server", { title: "torvik_server", description: "One server." }, async () => report());
server.registerTool("torvik_ask", { title: "torvik_ask", description: "Ask the user." }, async () => report());
server.connect(new StdioServerTransport());
