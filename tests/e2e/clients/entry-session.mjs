// Starts one server entry of an agent's JSON config exactly as the agent would (its command,
// arguments and environment), talks to it with the official client and prints what it saw.
// Usage: node entry-session.mjs <config file> <servers key> <server name>
import { readFileSync } from "node:fs";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { getDefaultEnvironment, StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import { McpError } from "@modelcontextprotocol/sdk/types.js";

const [configFile, key, name] = process.argv.slice(2);
// Whole-line comments, as agents' JSON files may carry them, are left out before parsing.
const text = readFileSync(configFile, "utf8").replace(/^\s*\/\/.*$/gm, "");
const entry = JSON.parse(text)[key][name];

async function outcome(promise) {
  try {
    return { result: await promise };
  } catch (error) {
    return error instanceof McpError ? { error: { code: error.code, message: error.message } } : { error: String(error) };
  }
}

const transport = new StdioClientTransport({
  command: entry.command,
  args: entry.args ?? [],
  env: { ...getDefaultEnvironment(), ...(entry.env ?? {}) },
  stderr: "pipe",
});
const client = new Client({ name: "entry-e2e", version: "1.0.0" });
await client.connect(transport);
const seen = {
  command: entry.command,
  tools: (await client.listTools()).tools.map((tool) => tool.name),
  echo: await outcome(client.callTool({ name: "echo", arguments: { message: "hi" } })),
  sum: await outcome(client.callTool({ name: "get-sum", arguments: { a: 2, b: 3 } })),
};
await client.close();
process.stdout.write(JSON.stringify(seen) + "\n");
