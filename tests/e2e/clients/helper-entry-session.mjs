// Starts the torvik server the way an agent starts the entry it found in its config (command and
// arguments as given), talks to it with the official client and prints its tools and the text of
// torvik_status as one JSON document.
// Usage: node helper-entry-session.mjs <command> [arguments...]   (HOME comes from the environment)
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";

const [command, ...args] = process.argv.slice(2);
const transport = new StdioClientTransport({ command, args, env: { HOME: process.env.HOME }, stderr: "pipe" });
const client = new Client({ name: "connect-e2e", version: "1.0.0" });
await client.connect(transport);
const status = await client.callTool({ name: "torvik_status", arguments: {} });
const seen = {
  tools: (await client.listTools()).tools.map((tool) => tool.name),
  status: status.content.map((c) => c.text).join(""),
};
await client.close();
process.stdout.write(JSON.stringify(seen) + "\n");
