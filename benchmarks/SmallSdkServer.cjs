// The small stdio server of the first-picture benchmarks: what many users write for themselves
// with the official MCP SDK, one tool and nothing else. It finds the SDK among the end-to-end
// tests' packages by itself, so an entry needs no NODE_PATH: each carries one value of its own.
const path = require("node:path");
const packages = [path.join(__dirname, "..", "tests", "e2e", "node_modules")];
const sdk = (name) => require(require.resolve(`@modelcontextprotocol/sdk/${name}`, { paths: packages }));
const { McpServer } = sdk("server/mcp.js");
const { StdioServerTransport } = sdk("server/stdio.js");

const server = new McpServer({ name: "small", version: "1.0.0" });
server.registerTool("echo", { title: "echo", description: "Says ok." }, async () => ({
  content: [{ type: "text", text: "ok" }],
}));
server.connect(new StdioServerTransport());
