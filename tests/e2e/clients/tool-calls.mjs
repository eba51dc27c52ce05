// Calls tools of torvik-mcp with the official MCP client over stdio, in order, and prints each
// call's text as one JSON array.
// Usage: node tool-calls.mjs <torvik-mcp> '<[{"name": …, "arguments": {…}}, …]>'   (HOME from the environment)
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";

const [command, callsJson] = process.argv.slice(2);
const transport = new StdioClientTransport({ command, args: [], env: { HOME: process.env.HOME }, stderr: "pipe" });
const client = new Client({ name: "claude-code", version: "1.0.0" });
await client.connect(transport);
const texts = [];
for (const call of JSON.parse(callsJson)) {
  const result = await client.callTool({ name: call.name, arguments: call.arguments ?? {} });
  texts.push(result.content.map((c) => c.text).join(""));
}
await client.close();
process.stdout.write(JSON.stringify(texts) + "\n");
