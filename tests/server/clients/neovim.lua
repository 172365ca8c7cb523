-- Drives `tovik server` from Neovim's built-in LSP client (run headless): opens a document with a
-- broken link, waits for the finding, mends the link and waits for it to clear, breaks it again
-- and applies the "Suppress LNK001 here" code action. Prints "OK" and quits with 0, or prints
-- "FAIL: ..." and quits with 1. TOVIK names the binary, WORKSPACE the workspace directory.
local tovik = os.getenv('TOVIK')
local root = os.getenv('WORKSPACE')

local function finish(code, message)
  io.stdout:write(message .. '\n')
  vim.cmd((code == 0) and 'qall!' or 'cquit 1')
end

local function check(ok, message)
  if not ok then
    finish(1, 'FAIL: ' .. message)
    error(message)
  end
end

vim.cmd('edit ' .. vim.fn.fnameescape(root .. '/guide.md'))
local buf = vim.api.nvim_get_current_buf()
local client_id = vim.lsp.start_client({
  name = 'tovik',
  cmd = { tovik, 'server' },
  root_dir = root,
  workspace_folders = { { uri = vim.uri_from_fname(root), name = 'workspace' } },
})
check(client_id ~= nil, 'the client did not start')
vim.lsp.buf_attach_client(buf, client_id)

local function diagnostics()
  return vim.diagnostic.get(buf)
end

check(vim.wait(15000, function() return #diagnostics() == 1 end, 50), 'no finding for the broken link')
local d = diagnostics()[1]
check(d.source == 'tovik', 'source is ' .. tostring(d.source))
check(d.message:find('missing.md', 1, true) ~= nil, 'unexpected message: ' .. d.message)
check(d.lnum == 6 and d.col == 4, 'finding at ' .. d.lnum .. ':' .. d.col)

-- Mend the link: the finding clears.
vim.api.nvim_buf_set_lines(buf, 6, 7, false, { 'See [the other guide](other.md).' })
check(vim.wait(15000, function() return #diagnostics() == 0 end, 50), 'the finding did not clear')

-- Break it again and suppress it with a code action.
vim.api.nvim_buf_set_lines(buf, 6, 7, false, { 'See [gone](gone.md).' })
check(vim.wait(15000, function() return #diagnostics() == 1 end, 50), 'no finding for the new broken link')
vim.api.nvim_win_set_cursor(0, { 7, 6 })
local params = vim.lsp.util.make_range_params()
params.context = { diagnostics = {} }
local replies = vim.lsp.buf_request_sync(buf, 'textDocument/codeAction', params, 10000)
local chosen
for _, reply in pairs(replies or {}) do
  for _, action in ipairs(reply.result or {}) do
    if action.title == 'Suppress LNK001 here' then chosen = action end
  end
end
check(chosen ~= nil, 'no "Suppress LNK001 here" action')
vim.lsp.util.apply_workspace_edit(chosen.edit, 'utf-16')
local line = vim.api.nvim_buf_get_lines(buf, 6, 7, false)[1]
check(line == '<!-- tovik: allow LNK001 -- reason -->', 'inserted line: ' .. tostring(line))
check(vim.wait(15000, function() return #diagnostics() == 0 end, 50), 'the suppressed finding did not clear')

vim.lsp.stop_client(client_id)
vim.wait(5000, function() return vim.lsp.get_client_by_id(client_id) == nil end, 50)
finish(0, 'OK')
