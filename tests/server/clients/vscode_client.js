// Drives `tovik server` through the protocol layer of the VS Code language client
// (vscode-languageserver-protocol over vscode-jsonrpc, the packages vscode-languageclient is built
// on; the client itself needs the editor's `vscode` module and cannot load outside the editor).
// Opens a document with a broken link, checks the finding, hovers it, applies the suppression
// quick fix and waits for the finding to clear, then shuts the server down.
// Usage: node vscode_client.js TOVIK WORKSPACE; prints "OK" or fails with a message.
'use strict';
const cp = require('child_process');
const fs = require('fs');
const path = require('path');
const { pathToFileURL } = require('url');
const protocol = require('vscode-languageserver-protocol/node');
const { TextDocument } = require('vscode-languageserver-textdocument');

const [tovik, root] = process.argv.slice(2);
const file = path.join(root, 'guide.md');
const uri = pathToFileURL(file).href;

function fail(message) {
  console.error('FAIL: ' + message);
  process.exit(1);
}
setTimeout(() => fail('timed out'), 30000).unref();

async function main() {
  const server = cp.spawn(tovik, ['server'], { cwd: root, stdio: ['pipe', 'pipe', 'inherit'] });
  const exited = new Promise((resolve) => server.on('exit', (code) => resolve(code)));
  const connection = protocol.createProtocolConnection(
    new protocol.StreamMessageReader(server.stdout),
    new protocol.StreamMessageWriter(server.stdin));
  const published = [];
  let notify = () => {};
  connection.onNotification(protocol.PublishDiagnosticsNotification.type, (params) => {
    if (params.uri === uri) published.push(params);
    notify();
  });
  connection.onRequest(protocol.RegistrationRequest.type, () => null);
  connection.listen();
  const next = (predicate) => new Promise((resolve) => {
    const look = () => {
      const found = published.find(predicate);
      if (found) resolve(found);
    };
    notify = look;
    look();
  });

  const init = await connection.sendRequest(protocol.InitializeRequest.type, {
    processId: process.pid,
    rootUri: pathToFileURL(root).href,
    workspaceFolders: [{ uri: pathToFileURL(root).href, name: 'workspace' }],
    capabilities: { workspace: { didChangeWatchedFiles: { dynamicRegistration: true } } },
  });
  if (init.capabilities.textDocumentSync.change !== protocol.TextDocumentSyncKind.Incremental)
    fail('the server does not ask for incremental changes');
  await connection.sendNotification(protocol.InitializedNotification.type, {});

  let document = TextDocument.create(uri, 'markdown', 1, fs.readFileSync(file, 'utf8'));
  await connection.sendNotification(protocol.DidOpenTextDocumentNotification.type, {
    textDocument: { uri, languageId: 'markdown', version: 1, text: document.getText() },
  });
  const first = await next((p) => p.version === 1);
  if (first.diagnostics.length !== 1) fail('expected one finding, got ' + JSON.stringify(first.diagnostics));
  const finding = first.diagnostics[0];
  if (finding.code !== 'LNK001' || finding.source !== 'tovik') fail('unexpected finding ' + JSON.stringify(finding));
  if (!finding.codeDescription || !finding.codeDescription.href.includes('LNK001')) fail('no rule page link');

  const hover = await connection.sendRequest(protocol.HoverRequest.type, {
    textDocument: { uri },
    position: finding.range.start,
  });
  if (!hover || !hover.contents.value.includes('LNK001')) fail('hover: ' + JSON.stringify(hover));

  const actions = await connection.sendRequest(protocol.CodeActionRequest.type, {
    textDocument: { uri },
    range: finding.range,
    context: { diagnostics: [finding], only: [protocol.CodeActionKind.QuickFix] },
  });
  const suppress = actions.find((a) => a.title === 'Suppress LNK001 here');
  if (!suppress) fail('no suppression action in ' + JSON.stringify(actions));
  const change = suppress.edit.documentChanges[0];
  if (change.textDocument.version !== 1) fail('the edit is not for version 1');
  const edited = TextDocument.applyEdits(document, change.edits);
  document = TextDocument.update(document, [{ text: edited }], 2);
  await connection.sendNotification(protocol.DidChangeTextDocumentNotification.type, {
    textDocument: { uri, version: 2 },
    contentChanges: [{ text: edited }],
  });
  const second = await next((p) => p.version === 2);
  if (second.diagnostics.length !== 0) fail('the finding did not clear: ' + JSON.stringify(second.diagnostics));

  await connection.sendRequest(protocol.ShutdownRequest.type);
  await connection.sendNotification(protocol.ExitNotification.type);
  const code = await exited;
  if (code !== 0) fail('exit code ' + code);
  console.log('OK');
  process.exit(0);
}

main().catch((error) => fail(String(error && error.stack || error)));
