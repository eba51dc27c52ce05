// Talks to the reference MCP server with the official client, directly and through
// `torvik-mcp filter`, and prints what each session saw as one JSON document.
// Usage: node filter-session.mjs <torvik-mcp> <hide file> <server script>
import { writeFileSync } from "node:fs";
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import { McpError } from "@modelcontextprotocol/sdk/types.js";

const [torvikMcp, hideFile, serverScript] = process.argv.slice(2);
const serverArgs = [serverScript, "stdio"];

async function open(command, args) {
  const transport = new StdioClientTransport({ command, args, stderr: "pipe" });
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
  const client = new Client({ name: "filter-e2e", version: "1.0.0" });
  await client.connect(transport);
  return { client, received };
}

async function outcome(promise) {
  try {
    return { result: await promise };
  } catch (error) {
    return error instanceof McpError ? { error: { code: error.code, message: error.message } } : { error: String(error) };
  }
}

// The same requests in both sessions; results are compared by the test.
async function common({ client, received }) {
  const seen = {};
  seen.tools = (await client.listTools()).tools;
  seen.echo = await outcome(client.callTool({ name: "echo", arguments: { message: "hi" } }));
  seen.sum = await outcome(client.callTool({ name: "get-sum", arguments: { a: 2, b: 3 } }));
  seen.resources = await outcome(client.listResources());
  seen.templates = await outcome(client.listResourceTemplates());
  const first = seen.resources.result?.resources?.[0]?.uri;
  seen.read = first ? await outcome(client.readResource({ uri: first })) : null;
  seen.prompts = await outcome(client.listPrompts());
  seen.prompt = await outcome(client.getPrompt({ name: "simple-prompt" }));
  seen.ping = await outcome(client.ping());
  seen.longRun = await outcome(
    client.callTool({ name: "trigger-long-running-operation", arguments: { duration: 0.3, steps: 3 } }, undefined, {
      onprogress: () => {},
    }),
  );
  // Notifications as they came off the wire (the client may drop a progress report that arrives
  // together with the result, so its callback is no measure).
  seen.notifications = received.filter((m) => m.id === undefined);
  seen.initialize = received.find((m) => m.result?.protocolVersion)?.result;
  return seen;
}

const direct = await open("node", serverArgs);
const directSeen = await common(direct);
await direct.client.close();

const proxied = await open(torvikMcp, ["filter", "--hide-file", hideFile, "--", "node", ...serverArgs]);
const proxiedSeen = await common(proxied);

// Edits of the hide file count from the next message on.
const names = async () => (await proxied.client.listTools()).tools.map((t) => t.name);
writeFileSync(hideFile, '{\n  "hide": []\n}\n');
const afterShowing = { tools: await names(), echo: await outcome(proxied.client.callTool({ name: "echo", arguments: { message: "again" } })) };
writeFileSync(hideFile, '{\n  "hide": [\n    "get-sum"\n  ]\n}\n');
const afterHidingSum = { tools: await names(), sum: await outcome(proxied.client.callTool({ name: "get-sum", arguments: { a: 1, b: 1 } })) };

// Lines the filter's strict reader refuses, as the official client writes them (JSON.stringify
// writes a string cut inside an emoji as a lone "\ud83d"), while get-sum is hidden: each comes
// back answered, by the server or by the filter's refusal, well before the client's time-out.
const soon = { timeout: 10000 };
const deep = (depth) => (depth === 0 ? [] : [deep(depth - 1)]);
const lone = (text) => text?.replace(/[\ud800-\udfff]/g, (c) => "U+" + c.charCodeAt(0).toString(16));
const echoed = async (args) => {
  const seen = await outcome(proxied.client.callTool({ name: "echo", arguments: args }, undefined, soon));
  return seen.result ? { text: lone(seen.result.content[0].text) } : seen;
};
const strictRefused = {
  loneSurrogate: await echoed({ message: "hi \ud83d" }),
  deepArguments: await echoed({ message: "deep, unlike get-sum", nested: deep(600) }),
  hiddenDeep: await outcome(proxied.client.callTool({ name: "get-sum", arguments: { a: 1, b: 2, nested: deep(600) } }, undefined, soon)),
  hiddenLoneSurrogate: await outcome(proxied.client.callTool({ name: "get-sum", arguments: { a: 1, b: 2, note: "\udc00" } }, undefined, soon)),
};
await proxied.client.close();

process.stdout.write(JSON.stringify({ direct: directSeen, proxied: proxiedSeen, afterShowing, afterHidingSum, strictRefused }) + "\n");
