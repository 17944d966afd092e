// The README's session, driven by Microsoft's DAP test client: the demo
// firmware prints "IN;SP2;", stops on a line of SELPEN, shows the stack and
// the registers, and steps back. Run in the build's working folder:
//   cd build/run && P8050_DAP=../tools/dap/plotter8050-dap node ../../tests/dap/transcript.js
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const { DebugClient } = require('@vscode/debugadapter-testsupport');

const say = (text) => console.log(text);
const json = (o) => JSON.stringify(o);

(async () => {
    fs.writeFileSync('sp2.plt', 'IN;SP2;');
    const source = path.resolve('demo.asm');
    const line = fs.readFileSync(source, 'latin1').split('\n').findIndex((l) => /XCH A,@R0 +; HELD :=/.test(l)) + 1;
    const dc = new DebugClient(process.env.P8050_DAP || 'plotter8050-dap', '--stdio', 'plotter8050');
    dc.on('output', (e) => say(`<- output: ${e.body.output.trimEnd()}`));
    dc.on('stopped', (e) => say(`<- stopped: ${json(e.body)}`));
    await dc.start();
    say('-> initialize');
    await dc.initializeRequest();
    const launch = { program: 'pltrom.bin', print: 'sp2.plt' };
    say(`-> launch ${json(launch)}`);
    const initialized = dc.waitForEvent('initialized');
    await dc.launchRequest(launch);
    await initialized;
    say(`-> setBreakpoints demo.asm line ${line} if R4 == 2`);
    const bp = (await dc.setBreakpointsRequest({ source: { path: source }, breakpoints: [{ line, condition: 'R4 == 2' }] })).body.breakpoints[0];
    say(`<- breakpoint ${bp.id} verified=${bp.verified} line ${bp.line} at ${bp.instructionReference}`);
    say('-> configurationDone');
    let stopped = dc.waitForEvent('stopped');
    await dc.configurationDoneRequest();
    await stopped;
    const showStack = async () => {
        say('-> stackTrace');
        for (const f of (await dc.stackTraceRequest({ threadId: 1 })).body.stackFrames)
            say(`   ${f.name.padEnd(12)} ${f.source ? f.source.name + ':' + f.line : ''}  ${f.instructionPointerReference || ''}`);
    };
    await showStack();
    const scopes = (await dc.scopesRequest({ frameId: 1 })).body.scopes;
    say(`-> scopes: ${scopes.map((s) => s.name).join(', ')}`);
    say('-> variables Registers');
    const registers = (await dc.variablesRequest({ variablesReference: scopes[0].variablesReference })).body.variables;
    say('   ' + registers.filter((v) => /^(A|R0|R4|R5|PSW|SP|PC)$/.test(v.name)).map((v) => `${v.name}=${v.value}`).join('  '));
    say('-> evaluate "RAM[HELD]"');
    say(`<- ${(await dc.evaluateRequest({ expression: 'RAM[HELD]', context: 'watch' })).body.result}`);
    say('-> stepBack');
    stopped = dc.waitForEvent('stopped');
    await dc.stepBackRequest({ threadId: 1 });
    await stopped;
    await showStack();
    say('-> evaluate "A" (repl)');
    say(`<- ${(await dc.evaluateRequest({ expression: 'A', context: 'repl' })).body.result}`);
    say('-> disconnect');
    await dc.stop();
    fs.unlinkSync('sp2.plt');
})().catch((e) => {
    console.error(e);
    process.exit(1);
});
