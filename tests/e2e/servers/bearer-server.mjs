// An MCP server over streamable HTTP that lets in only a client that sends its bearer token and
// tenant header, as a hosted server does: the official SDK's server behind a check of the two.
// Usage: node bearer-server.mjs   (TOKEN and TENANT from the environment)
// Prints "PORT <n>" once it listens, then one JSON line per request with the headers it got.
// POST /mcp is the server; POST /quoting/mcp fails after the check, quoting the headers (HTTP 500).
import http from "node:http";
import { McpServer } from "@modelcontextprotocol/sdk/server/mcp.js";
import { StreamableHTTPServerTransport } from "@modelcontextprotocol/sdk/server/streamableHttp.js";

const token = process.env.TOKEN;
const tenant = process.env.TENANT;

function docsServer() {
  const server = new McpServer({ name: "bearer-docs", version: "1.0.0" });
  const answer = async () => ({ content: [{ type: "text", text: "nothing found" }] });
  server.registerTool("search_docs", { description: "Searches the tenant's documents." }, answer);
  server.registerTool("read_page", { description: "Reads one page." }, answer);
  return server;
}

function refuse(res, status, body, headers = {}) {
  res.writeHead(status, { "content-type": "application/json", ...headers });
  res.end(JSON.stringify(body));
}

const listener = http.createServer(async (req, res) => {
  const authorization = req.headers["authorization"] ?? null;
  const sentTenant = req.headers["x-tenant"] ?? null;
  process.stdout.write(JSON.stringify({ method: req.method, path: req.url, authorization, tenant: sentTenant }) + "\n");
  if (req.url.startsWith("/quoting/")) {
    refuse(res, 500, { error: `upstream refused ${authorization} for tenant ${sentTenant}` });
    return;
  }
  if (authorization !== `Bearer ${token}` || sentTenant !== tenant) {
    refuse(res, 401, { error: "invalid_token" }, { "www-authenticate": 'Bearer realm="docs"' });
    return;
  }
  if (req.method !== "POST") {
    refuse(res, 405, { error: "method not allowed" });
    return;
  }
  // Stateless: a server and transport of their own for each request.
  const server = docsServer();
  const transport = new StreamableHTTPServerTransport({ sessionIdGenerator: undefined, enableJsonResponse: true });
  res.on("close", () => {
    transport.close();
    server.close();
  });
  await server.connect(transport);
  await transport.handleRequest(req, res);
});
listener.listen(0, "127.0.0.1", () => process.stdout.write(`PORT ${listener.address().port}\n`));
