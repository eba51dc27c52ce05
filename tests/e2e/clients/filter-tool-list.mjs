// Lists a server's tools with the official MCP client, directly and through `torvik-mcp filter`,
// and calls "echo" through the filter; prints what each session saw as one JSON document. Lone
// surrogates in descriptions are written as "U+d83d", since the JSON output would not keep them.
// Usage: node filter-tool-list.mjs <torvik-mcp> <hide file> <server command> [arguments]
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import { McpError } from "@modelcontextprotocol/sdk/types.js";

const [torvikMcp, hideFile, command, ...args] = process.argv.slice(2);

async function open(command, args) {
  const client = new Client({ name: "filter-e2e", version: "1.0.0" });
  await client.connect(new StdioClientTransport({ command, args, stderr: "pipe" }));
  return client;
}

const lone = (text) => text?.replace(/[\ud800-\udfff]/g, (c) => "U+" + c.charCodeAt(0).toString(16));
const depth = (schema) => (schema?.items ? 1 + depth(schema.items) : 0);
const seen = async (client) =>
  (await client.listTools({}, { timeout: 10000 })).tools.map((tool) => ({
    name: tool.name,
    description: lone(tool.description),
    maximum: String(tool.inputSchema.properties?.a?.maximum),
    depth: depth(tool.inputSchema.properties?.list),
  }));

const direct = await open(command, args);
const directTools = await seen(direct);
await direct.close();

const proxied = await open(torvikMcp, ["filter", "--hide-file", hideFile, "--", command, ...args]);
const proxiedTools = await seen(proxied);
let echo;
try {
  echo = { result: await proxied.callTool({ name: "echo", arguments: { message: "hi" } }, undefined, { timeout: 10000 }) };
} catch (error) {
  echo = error instanceof McpError ? { error: { code: error.code, message: error.message } } : { error: String(error) };
}
await proxied.close();

process.stdout.write(JSON.stringify({ direct: directTools, proxied: proxiedTools, echo }) + "\n");
