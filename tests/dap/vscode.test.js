// The VS Code extension folder (editors/vscode): vsce, the tool that packs
// and checks extensions, packs it; and every launch attribute it offers the
// editor is one the adapter takes.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const cp = require('node:child_process');
const { DebugClient } = require('@vscode/debugadapter-testsupport');

const extension = path.join(__dirname, '..', '..', 'editors', 'vscode');
const manifest = JSON.parse(fs.readFileSync(path.join(extension, 'package.json'), 'utf8'));

test('vsce packs the extension folder', () => {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'p8050-vsce-'));
    const vsix = path.join(folder, 'plotter8050.vsix');
    const vsce = path.join(__dirname, 'node_modules', '.bin', 'vsce');
    cp.execFileSync(vsce, ['package', '--skip-license', '-o', vsix],
                    { cwd: extension, stdio: 'pipe' });
    const listing = cp.execFileSync(vsce, ['ls'], { cwd: extension })
        .toString();
    for (const file of ['package.json', 'plotter8050-dap.sh', 'language-configuration.json', 'launch.json'])
        assert.match(listing, new RegExp(`^${file.replace('.', '\\.')}$`, 'm'));
    assert.ok(fs.statSync(vsix).size > 0);
    fs.rmSync(folder, { recursive: true });
});

test('the debug type, the language and the breakpoints it contributes', () => {
    const debuggers = manifest.contributes.debuggers;
    assert.equal(debuggers.length, 1);
    assert.equal(debuggers[0].type, 'plotter8050');
    assert.deepEqual(manifest.contributes.languages.map((l) => [l.id, l.extensions]), [['asm48', ['.asm']]]);
    assert.deepEqual(manifest.contributes.breakpoints, [{ language: 'asm48' }]);
    const example = JSON.parse(fs.readFileSync(path.join(extension, 'launch.json'), 'utf8')
        .replace(/^\s*\/\/.*$/gm, ''));
    for (const c of example.configurations)
        assert.equal(c.type, 'plotter8050');
});

test('every launch attribute of the manifest is one the adapter takes', async () => {
    const attributes = manifest.contributes.debuggers[0].configurationAttributes.launch.properties;
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'p8050-attr-'));
    const plot = path.join(folder, 'in.plt');
    fs.writeFileSync(plot, 'IN;');
    const fixture = process.env.P8050_FIXTURE;
    const given = {
        program: fixture,
        debugInfo: fixture.replace(/\.bin$/, '.dbg'),
        symbols: fixture.replace(/\.bin$/, '.sym'),
        sourceFolder: __dirname,
        print: plot,
    };
    const args = {};
    for (const [name, attribute] of Object.entries(attributes))
        args[name] = name in given ? given[name] : attribute.default;
    assert.deepEqual(Object.keys(args).filter((k) => args[k] === undefined), []);
    const dc = new DebugClient(process.env.P8050_DAP, '--stdio', 'plotter8050');
    await dc.start();
    await dc.initializeRequest();
    await dc.launchRequest(args);
    await dc.stop();
    fs.rmSync(folder, { recursive: true });
});
