// Drives torvik-mcp with the official MCP client over stdio: negotiates a version, lists the tools
// and calls each one, then prints what it saw as one JSON document.
// Usage: node torvik-mcp-session.mjs <torvik-mcp>   (TORVIK_STATUS_FILE and HOME come from the environment)
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import { McpError } from "@modelcontextprotocol/sdk/types.js";

const [command] = process.argv.slice(2);
const env = { HOME: process.env.HOME };
if (process.env.TORVIK_STATUS_FILE !== undefined) env.TORVIK_STATUS_FILE = process.env.TORVIK_STATUS_FILE;
const transport = new StdioClientTransport({ command, args: [], env, stderr: "pipe" });

// Keep every message the server sends, to read the negotiated version off the wire.
const received = [];
const start = transport.start.bind(transport);
transport.start = async () => {
  const deliver = transport.onmessage;
  transport.onmessage = (message, extra) => {
    received.push(message);
    deliver?.(message, extra);
  };
  return start();
};

const client = new Client({ name: "claude-code", version: "1.0.0" });
await client.connect(transport);

const textOf = (result) => ({ text: result.content.map((c) => c.text).join(""), isError: result.isError ?? false });
const out = {
  protocolVersion: received.find((m) => m.id !== undefined && m.result?.protocolVersion)?.result.protocolVersion,
  serverInfo: client.getServerVersion(),
  capabilities: client.getServerCapabilities(),
  instructions: client.getInstructions(),
  tools: (await client.listTools()).tools,
  calls: {
    torvik_status: textOf(await client.callTool({ name: "torvik_status", arguments: {} })),
    torvik_problems: textOf(await client.callTool({ name: "torvik_problems", arguments: {} })),
    torvik_server: textOf(await client.callTool({ name: "torvik_server", arguments: { name: "github" } })),
    torvik_switches: textOf(await client.callTool({ name: "torvik_switches", arguments: {} })),
    torvik_ask: textOf(
      await client.callTool({
        name: "torvik_ask",
        arguments: { server: "github", action: "hide_tool", tool: "search", reason: "never used in 30 days" },
      }),
    ),
  },
  ping: await client.ping(),
};
try {
  await client.callTool({ name: "torvik_nothing", arguments: {} });
  out.unknownTool = null;
} catch (error) {
  out.unknownTool = error instanceof McpError ? { code: error.code, message: error.message } : String(error);
}
await client.close();
process.stdout.write(JSON.stringify(out) + "\n");
