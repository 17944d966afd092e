// plotter8050-dap driven by Microsoft's DAP test client, as an editor drives
// it: on the demo firmware and on a small fixture (fixture.asm). CTest runs
// it with the adapter, the demo's working folder and the fixture in the
// environment.
'use strict';
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const cp = require('node:child_process');
const { DebugClient } = require('@vscode/debugadapter-testsupport');

const adapter = process.env.P8050_DAP;
const demoDir = process.env.P8050_DEMO_DIR;
const fixture = process.env.P8050_FIXTURE;
const fixtureSource = path.join(__dirname, 'fixture.asm');
const demoSource = path.join(demoDir, 'demo.asm');
// Slow builds (the sanitizers) run the firmware far slower.
const timeout = 120000;

function lineOf(file, pattern) {
    const index = fs.readFileSync(file, 'latin1').split('\n').findIndex((l) => pattern.test(l));
    assert.ok(index >= 0, `no line ${pattern} in ${file}`);
    return index + 1;
}

// A client with the adapter started on standard input and output, initialized
// and launched; the 'initialized' event has come.
async function launched(args, port) {
    const dc = new DebugClient(adapter, '--stdio', 'plotter8050');
    dc.defaultTimeout = timeout;
    dc.outputs = [];
    dc.on('output', (e) => dc.outputs.push(e.body));
    await dc.start(port);
    dc.capabilities = (await dc.initializeRequest()).body;
    const initialized = dc.waitForEvent('initialized');
    await dc.launchRequest(args);
    await initialized;
    return dc;
}

const onFixture = (more = {}) => ({ program: fixture, sourceFolder: __dirname, ...more });

// The event that the request brings, waited for from before it is sent.
async function after(dc, event, send) {
    const waiting = dc.waitForEvent(event);
    await send();
    return (await waiting).body;
}

const stopAfter = (dc, send) => after(dc, 'stopped', send);
const topFrame = async (dc) => (await dc.stackTraceRequest({ threadId: 1 })).body.stackFrames[0];
const evaluate = async (dc, expression, context = 'repl') =>
    (await dc.evaluateRequest({ expression, context })).body.result;

async function variables(dc, scopeName) {
    const scopes = (await dc.scopesRequest({ frameId: 1 })).body.scopes;
    const scope = scopes.find((s) => s.name === scopeName);
    assert.ok(scope, `no scope ${scopeName} in ${scopes.map((s) => s.name)}`);
    const list = (await dc.variablesRequest({ variablesReference: scope.variablesReference })).body.variables;
    return Object.fromEntries(list.map((v) => [v.name, v.value]));
}

async function breakAt(dc, file, line, more = {}) {
    const response = await dc.setBreakpointsRequest({ source: { path: file }, breakpoints: [{ line, ...more }] });
    return response.body.breakpoints[0];
}

// disconnect (the adapter then ends) and let the process go.
const end = (dc) => dc.stop();

test('launch and stop on entry; the capabilities it claims', async () => {
    // initialize, launch, configurationDone, threads, stackTrace
    const dc = await launched(onFixture({ stopOnEntry: true }));
    assert.equal(dc.capabilities.supportsStepBack, true);
    assert.equal(dc.capabilities.supportsDataBreakpoints, true);
    assert.equal(dc.capabilities.supportsRestartRequest, undefined);
    const stopped = await stopAfter(dc, () => dc.configurationDoneRequest());
    assert.equal(stopped.reason, 'entry');
    assert.deepEqual((await dc.threadsRequest()).body.threads, [{ id: 1, name: '8050' }]);
    const frame = await topFrame(dc);
    assert.equal(frame.line, lineOf(fixtureSource, /JMP START/));
    assert.equal(frame.source.path, fixtureSource);
    assert.equal(frame.instructionPointerReference, '0x0000');
    await end(dc);
});

test('a breakpoint on a line of SELPEN in the demo firmware: stack, registers, pen, memory', async () => {
    // setBreakpoints, configurationDone, stopped, stackTrace, scopes, variables,
    // readMemory, disassemble, loadedSources
    const dc = await launched({ program: path.join(demoDir, 'pltrom.bin') });
    const line = lineOf(demoSource, /^SELPEN:/);
    const bp = await breakAt(dc, demoSource, line);
    assert.equal(bp.verified, true);
    assert.equal(bp.line, line);
    const stopped = await stopAfter(dc, () => dc.configurationDoneRequest());
    assert.equal(stopped.reason, 'breakpoint');
    assert.deepEqual(stopped.hitBreakpointIds, [bp.id]);
    const frames = (await dc.stackTraceRequest({ threadId: 1 })).body.stackFrames;
    assert.equal(frames[0].name, 'SELPEN');
    assert.equal(frames[0].line, line);
    assert.equal(frames[0].source.path, demoSource);
    assert.ok(frames.length >= 2, 'SELPEN is called');
    assert.equal(frames[1].source.path, demoSource);
    const registers = await variables(dc, 'Registers');
    for (const name of ['A', 'R0', 'R7', 'PSW', 'SP', 'PC'])
        assert.ok(name in registers, `register ${name}`);
    assert.match(registers.PC, /^5B5h SELPEN|^[0-9A-F]{3}h SELPEN$/);
    assert.equal(registers.SP, String(frames.length - 1));
    const pen = await variables(dc, 'Pen and holder');
    assert.equal(pen.pen, 'up');
    assert.equal(pen.holder, '0 black');
    assert.equal(pen.Y, '420');
    const data = await variables(dc, 'Data memory');
    assert.ok('HELD (21h)' in data);
    // readMemory of data memory agrees with the variables.
    const read = (await dc.customRequest('readMemory', { memoryReference: 'data:0x20', count: 2 })).body;
    assert.equal(read.address, '0x0020');
    const bytes = Buffer.from(read.data, 'base64');
    assert.equal(bytes.length, 2);
    assert.equal(data['HELD (21h)'], `${bytes[1].toString(16).toUpperCase().padStart(2, '0')}h (${bytes[1]})`);
    // The end of data memory: what is past it is unreadable, not an error.
    const edge = (await dc.customRequest('readMemory', { memoryReference: 'data', offset: 0xFE, count: 4 })).body;
    assert.equal(Buffer.from(edge.data, 'base64').length, 2);
    assert.equal(edge.unreadableBytes, 2);
    const code = (await dc.disassembleRequest({
        memoryReference: frames[0].instructionPointerReference, instructionOffset: -1, instructionCount: 3,
    })).body.instructions;
    assert.equal(code.length, 3);
    assert.equal(code[1].address, frames[0].instructionPointerReference);
    assert.equal(code[1].symbol, 'SELPEN');
    assert.equal(code[1].line, line);
    const sources = (await dc.customRequest('loadedSources')).body.sources;
    assert.deepEqual(sources.map((s) => s.path), [demoSource]);
    await end(dc);
});

test('a condition and a hit count stop at the pass they name', async () => {
    // setBreakpoints with condition and hitCondition, continue, evaluate
    const bumpLine = lineOf(fixtureSource, /^BUMP:/);
    const cases = [
        { more: { hitCondition: '3' }, count: 2 },
        { more: { condition: 'RAM[30h] == 5' }, count: 5 },
        { more: { condition: '(RAM[30h] & 1) == 1', hitCondition: '>= 2' }, count: 3 },
    ];
    for (const { more, count } of cases) {
        const dc = await launched(onFixture());
        const bp = await breakAt(dc, fixtureSource, bumpLine, more);
        assert.equal(bp.verified, true, JSON.stringify(more));
        const stopped = await stopAfter(dc, () => dc.configurationDoneRequest());
        assert.equal(stopped.reason, 'breakpoint');
        assert.equal(await evaluate(dc, 'RAM[30h]', 'watch'), `${count}h (${count})`, JSON.stringify(more));
        await end(dc);
    }
    // What the engine cannot keep is refused with the reason.
    const dc = await launched(onFixture());
    const refused = await breakAt(dc, fixtureSource, bumpLine, { hitCondition: '% 2' });
    assert.equal(refused.verified, false);
    assert.match(refused.message, /Nth pass/);
    const bad = await breakAt(dc, fixtureSource, bumpLine, { condition: 'A +' });
    assert.equal(bad.verified, false);
    assert.match(bad.message, /column/);
    await end(dc);
});

test('a data breakpoint on a named byte stops in the timer interrupt, its frame marked', async () => {
    // dataBreakpointInfo, setDataBreakpoints, continue, stackTrace
    const dc = await launched(onFixture());
    const info = (await dc.dataBreakpointInfoRequest({ name: 'TICKS' })).body;
    assert.equal(info.dataId, 'ram:31');
    assert.match(info.description, /TICKS/);
    assert.deepEqual(info.accessTypes, ['read', 'write', 'readWrite']);
    const set = (await dc.setDataBreakpointsRequest({ breakpoints: [{ dataId: info.dataId, accessType: 'write' }] })).body;
    assert.equal(set.breakpoints[0].verified, true);
    let stopped = await stopAfter(dc, () => dc.configurationDoneRequest());
    // The start-up's MOV @R0,#0 writes it first.
    assert.equal(stopped.reason, 'data breakpoint');
    stopped = await stopAfter(dc, () => dc.continueRequest({ threadId: 1 }));
    assert.equal(stopped.reason, 'data breakpoint');
    assert.deepEqual(stopped.hitBreakpointIds, [set.breakpoints[0].id]);
    const frames = (await dc.stackTraceRequest({ threadId: 1 })).body.stackFrames;
    assert.equal(frames[0].line, lineOf(fixtureSource, /^\s+RETR/));
    assert.equal(frames[1].presentationHint, 'label');
    assert.match(frames[1].name, /timer interrupt/);
    assert.match(frames[2].name, /interrupted/);
    assert.equal(await evaluate(dc, 'RAM[31h]'), '1h (1)');
    // An address that is no data memory has no data breakpoint.
    const none = (await dc.dataBreakpointInfoRequest({ name: '300h' })).body;
    assert.equal(none.dataId, null);
    await end(dc);
});

test('next steps over a call, stepIn enters it, stepOut comes back after it', async () => {
    // setBreakpoints, next, stepIn, stepOut, stackTrace
    const dc = await launched(onFixture());
    const callLine = lineOf(fixtureSource, /CALL BUMP/);
    const afterLine = lineOf(fixtureSource, /after the call/);
    await breakAt(dc, fixtureSource, callLine);
    await stopAfter(dc, () => dc.configurationDoneRequest());
    await dc.setBreakpointsRequest({ source: { path: fixtureSource }, breakpoints: [] });
    let stopped = await stopAfter(dc, () => dc.nextRequest({ threadId: 1 }));
    assert.equal(stopped.reason, 'step');
    assert.equal((await topFrame(dc)).line, afterLine);
    assert.equal(await evaluate(dc, 'RAM[30h]'), '1h (1)');
    await stopAfter(dc, () => dc.nextRequest({ threadId: 1 }));   // MOV A,@R1
    await stopAfter(dc, () => dc.nextRequest({ threadId: 1 }));   // JMP LOOP
    assert.equal((await topFrame(dc)).line, callLine);
    await stopAfter(dc, () => dc.stepInRequest({ threadId: 1 }));
    const inside = (await dc.stackTraceRequest({ threadId: 1 })).body.stackFrames;
    assert.equal(inside[0].line, lineOf(fixtureSource, /^BUMP:/));
    assert.equal(inside[1].line, callLine);
    stopped = await stopAfter(dc, () => dc.stepOutRequest({ threadId: 1 }));
    assert.equal(stopped.reason, 'step');
    assert.equal((await topFrame(dc)).line, afterLine);
    assert.equal(await evaluate(dc, 'RAM[30h]'), '2h (2)');
    // Each stop in the console as the engine's STOP line.
    const stops = dc.outputs.map((o) => o.output.split(' ')[1]).filter((w, i) => dc.outputs[i].output.startsWith('STOP '));
    assert.deepEqual(stops, ['break', 'over', 'over', 'over', 'step', 'out']);
    await end(dc);
});

test('stepBack, then continue, lands where the straight run landed', async () => {
    // setBreakpoints, continue, stepBack, evaluate of commands (state, counts)
    const dc = await launched(onFixture());
    await breakAt(dc, fixtureSource, lineOf(fixtureSource, /^BUMP:/), { hitCondition: '40' });
    await stopAfter(dc, () => dc.configurationDoneRequest());
    const straight = [await evaluate(dc, 'state'), await evaluate(dc, 'counts')];
    for (let i = 0; i < 3; ++i) {
        const stopped = await stopAfter(dc, () => dc.stepBackRequest({ threadId: 1 }));
        assert.equal(stopped.reason, 'step');
    }
    assert.notEqual(await evaluate(dc, 'counts'), straight[1]);
    const stopped = await stopAfter(dc, () => dc.continueRequest({ threadId: 1 }));
    assert.equal(stopped.reason, 'breakpoint');
    assert.deepEqual([await evaluate(dc, 'state'), await evaluate(dc, 'counts')], straight);
    await end(dc);
    // And a session of its own that runs straight there lands the same.
    const fresh = await launched(onFixture());
    await breakAt(fresh, fixtureSource, lineOf(fixtureSource, /^BUMP:/), { hitCondition: '40' });
    await stopAfter(fresh, () => fresh.configurationDoneRequest());
    assert.deepEqual([await evaluate(fresh, 'state'), await evaluate(fresh, 'counts')], straight);
    await end(fresh);
});

test('reverseContinue runs back to the breakpoint passed before', async () => {
    // setBreakpoints, continue, reverseContinue
    const dc = await launched(onFixture());
    await breakAt(dc, fixtureSource, lineOf(fixtureSource, /^BUMP:/));
    await stopAfter(dc, () => dc.configurationDoneRequest());
    await stopAfter(dc, () => dc.continueRequest({ threadId: 1 }));
    assert.equal(await evaluate(dc, 'RAM[30h]'), '1h (1)');
    const stopped = await stopAfter(dc, () => dc.reverseContinueRequest({ threadId: 1 }));
    assert.equal(stopped.reason, 'breakpoint');
    assert.equal(await evaluate(dc, 'RAM[30h]'), '0h (0)');
    await end(dc);
});

test('evaluate: expressions, commands with their output, refusals', async () => {
    // evaluate (watch, hover, repl), setVariable, writeMemory, variables
    const dc = await launched(onFixture({ stopOnEntry: true }));
    await stopAfter(dc, () => dc.configurationDoneRequest());
    assert.equal(await evaluate(dc, 'PC + 2', 'watch'), '2h (2)');
    assert.equal(await evaluate(dc, 'BUMP', 'hover'), (await evaluate(dc, 'print BUMP')).match(/= (\w+)/)[1] + 'h ('
        + parseInt((await evaluate(dc, 'print BUMP')).match(/= (\w+)/)[1], 16) + ')');
    // A command that executes reports where it stopped.
    const stopped = await stopAfter(dc, () => evaluate(dc, 'step 3'));
    assert.equal(stopped.reason, 'step');
    assert.match(await evaluate(dc, 'where'), /^WHERE 00F START\+4/);
    await assert.rejects(evaluate(dc, 'A +', 'watch'), /column/);
    await assert.rejects(evaluate(dc, 'break'), /usage/);
    await assert.rejects(evaluate(dc, 'step 3', 'watch'), /unknown name/);
    // setVariable and writeMemory change the machine the panes show.
    const registers = (await dc.scopesRequest({ frameId: 1 })).body.scopes[0];
    const set = await dc.setVariableRequest({ variablesReference: registers.variablesReference, name: 'A', value: '3Bh' });
    assert.equal(set.body.value, '3Bh (59)');
    assert.equal((await variables(dc, 'Registers')).A, '3Bh (59)');
    const data = (await dc.scopesRequest({ frameId: 1 })).body.scopes.find((s) => s.name === 'Data memory');
    const ticks = await dc.setVariableRequest({ variablesReference: data.variablesReference, name: 'TICKS (31h)', value: '7' });
    assert.equal(ticks.body.value, '07h (7)');
    assert.equal(await evaluate(dc, 'RAM[TICKS]'), '7h (7)');
    await assert.rejects(dc.setVariableRequest({ variablesReference: data.variablesReference, name: 'all data memory',
                                                 value: '1' }), /no cell of data memory/);
    await dc.customRequest('writeMemory', { memoryReference: 'data:0x40', data: Buffer.from([1, 2]).toString('base64') });
    assert.equal(await evaluate(dc, 'RAM[41h]'), '2h (2)');
    await assert.rejects(dc.customRequest('writeMemory', { memoryReference: 'program', data: 'AA==' }), /read-only/);
    await assert.rejects(dc.customRequest('writeMemory', { memoryReference: 'data:0xFF', data: 'AAAA' }), /do not fit/);
    const pen = (await dc.scopesRequest({ frameId: 1 })).body.scopes.find((s) => s.name === 'Pen and holder');
    await assert.rejects(dc.setVariableRequest({ variablesReference: pen.variablesReference, name: 'X', value: '1' }),
                         /firmware drives/);
    await end(dc);
});

test('goto sets PC to a line; completions offer commands and names', async () => {
    // gotoTargets, goto, completions, stackTrace
    const dc = await launched(onFixture({ stopOnEntry: true }));
    await stopAfter(dc, () => dc.configurationDoneRequest());
    const bump = lineOf(fixtureSource, /^BUMP:/);
    const targets = (await dc.gotoTargetsRequest({ source: { path: fixtureSource }, line: bump })).body.targets;
    assert.equal(targets.length, 1);
    assert.match(targets[0].label, /^BUMP /);
    const stopped = await stopAfter(dc, () => dc.gotoRequest({ threadId: 1, targetId: targets[0].id }));
    assert.equal(stopped.reason, 'goto');
    assert.equal((await topFrame(dc)).line, bump);
    await assert.rejects(dc.gotoTargetsRequest({ source: { path: fixtureSource }, line: 1000 }), /no code on or after/);
    await assert.rejects(dc.gotoRequest({ threadId: 1, targetId: 99999 }), /no target/);
    const complete = async (text) => (await dc.customRequest('completions', { text, column: text.length + 1 }))
        .body.targets.map((t) => t.label);
    assert.deepEqual(await complete('wat'), ['watch']);
    assert.deepEqual((await complete('print TI')).sort(), ['TICKS', 'TIMER']);
    assert.ok((await complete('print R')).includes('R7'));
    assert.ok(!(await complete('print s')).includes('step'), 'commands only as the first word');
    await end(dc);
});

test('log points log and go on; function and instruction breakpoints stop', async () => {
    // setBreakpoints (logMessage), setFunctionBreakpoints, setInstructionBreakpoints, output
    const dc = await launched(onFixture());
    await breakAt(dc, fixtureSource, lineOf(fixtureSource, /^BUMP:/), { logMessage: 'count {RAM[30h]}' });
    const fn = (await dc.setFunctionBreakpointsRequest({ breakpoints: [{ name: 'BUMP', hitCondition: '3' }] })).body;
    assert.equal(fn.breakpoints[0].verified, true);
    let stopped = await stopAfter(dc, () => dc.configurationDoneRequest());
    assert.equal(stopped.reason, 'function breakpoint');
    const logged = dc.outputs.filter((o) => /^count /.test(o.output)).map((o) => o.output);
    assert.deepEqual(logged, ['count 00h\n', 'count 01h\n', 'count 02h\n']);
    const unknown = (await dc.setFunctionBreakpointsRequest({ breakpoints: [{ name: 'NOSUCH' }] })).body;
    assert.equal(unknown.breakpoints[0].verified, false);
    assert.match(unknown.breakpoints[0].message, /no label 'NOSUCH'/);
    const frame = await topFrame(dc);
    const next = (await dc.disassembleRequest({ memoryReference: frame.instructionPointerReference,
                                                instructionOffset: 1, instructionCount: 1 })).body.instructions[0];
    const ins = (await dc.customRequest('setInstructionBreakpoints',
                                        { breakpoints: [{ instructionReference: next.address }] })).body;
    stopped = await stopAfter(dc, () => dc.continueRequest({ threadId: 1 }));
    assert.equal(stopped.reason, 'instruction breakpoint');
    assert.deepEqual(stopped.hitBreakpointIds, [ins.breakpoints[0].id]);
    await end(dc);
});

test('pause stops a run; a breakpoint set while it runs is hit', async () => {
    // continue, pause, setBreakpoints while running, threads while running
    const dc = await launched(onFixture());
    await dc.configurationDoneRequest();
    assert.equal((await dc.threadsRequest()).body.threads.length, 1);
    await assert.rejects(dc.stackTraceRequest({ threadId: 1 }), /running/);
    let stopped = await stopAfter(dc, () => dc.pauseRequest({ threadId: 1 }));
    assert.equal(stopped.reason, 'pause');
    await dc.continueRequest({ threadId: 1 });
    const line = lineOf(fixtureSource, /^BUMP:/);
    stopped = await stopAfter(dc, () => breakAt(dc, fixtureSource, line));
    assert.equal(stopped.reason, 'breakpoint');
    assert.equal((await topFrame(dc)).line, line);
    // A log point passed every few instructions keeps no pause out.
    await breakAt(dc, fixtureSource, line, { logMessage: 'pass' });
    await dc.continueRequest({ threadId: 1 });
    await new Promise((resolve) => setTimeout(resolve, 50));
    stopped = await stopAfter(dc, () => dc.pauseRequest({ threadId: 1 }));
    assert.equal(stopped.reason, 'pause');
    assert.ok(dc.outputs.filter((o) => o.output === 'pass\n').length > 1);
    await end(dc);
});

test('a print job runs to its end: exited and terminated', async () => {
    // launch with a print file, configurationDone, exited, terminated, output
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'p8050-dap-'));
    const plot = path.join(folder, 'line.plt');
    fs.writeFileSync(plot, 'IN;SP1;PU100,100;PD200,100;');
    const dc = await launched({ program: path.join(demoDir, 'pltrom.bin'), print: plot });
    const exited = dc.waitForEvent('exited');
    const terminated = dc.waitForEvent('terminated');
    await dc.configurationDoneRequest();
    assert.equal((await exited).body.exitCode, 0);
    await terminated;
    assert.ok(dc.outputs.some((o) => /^printed .*line\.plt, 27 of 27 bytes sent, printed/.test(o.output)),
              dc.outputs.map((o) => o.output).join(''));
    await assert.rejects(dc.continueRequest({ threadId: 1 }), /session has ended/);
    await end(dc);
    fs.rmSync(folder, { recursive: true });
});

test('sources: a line without code moves, one past the code stays unverified', async () => {
    // setBreakpoints (moved, unverified), breakpoint event for one set before launch
    const dc = new DebugClient(adapter, '--stdio', 'plotter8050');
    dc.defaultTimeout = timeout;
    await dc.start();
    await dc.initializeRequest();
    // Set before the launch: held, then placed with a breakpoint event.
    const early = (await dc.setBreakpointsRequest({ source: { path: fixtureSource },
                                                   breakpoints: [{ line: lineOf(fixtureSource, /^BUMP:/) }] }))
        .body.breakpoints[0];
    assert.equal(early.verified, false);
    const event = await after(dc, 'breakpoint', () => dc.launchRequest(onFixture()));
    assert.equal(event.breakpoint.id, early.id);
    assert.equal(event.breakpoint.verified, true);
    const comment = lineOf(fixtureSource, /^; memory, and/);
    const moved = await breakAt(dc, fixtureSource, comment);
    assert.equal(moved.verified, true);
    assert.equal(moved.line, lineOf(fixtureSource, /JMP START/));
    const past = await breakAt(dc, fixtureSource, 1000);
    assert.equal(past.verified, false);
    assert.match(past.message, /no code on or after line 1000/);
    const elsewhere = await breakAt(dc, path.join(__dirname, 'dap.test.js'), 1);
    assert.equal(elsewhere.verified, false);
    await end(dc);
});

test('failing requests answer with the reason', async () => {
    // launch (missing image), unknown request, requests before launch, bad arguments
    const dc = new DebugClient(adapter, '--stdio', 'plotter8050');
    dc.defaultTimeout = timeout;
    await dc.start();
    await dc.initializeRequest();
    await assert.rejects(dc.stackTraceRequest({ threadId: 1 }), /launch first/);
    await assert.rejects(dc.launchRequest({}), /'program' is missing/);
    await assert.rejects(dc.launchRequest({ program: '/no/such/pltrom.bin' }), /cannot load the firmware .*File not found/);
    await assert.rejects(dc.launchRequest({ program: fixture, t0: 2 }), /'t0' must be 0 or 1/);
    await assert.rejects(dc.customRequest('frobnicate'), /unknown request 'frobnicate'/);
    await dc.launchRequest(onFixture({ stopOnEntry: true }));
    await assert.rejects(dc.launchRequest(onFixture()), /launched already/);
    await assert.rejects(dc.customRequest('readMemory', { memoryReference: 'nowhere', count: 1 }), /memory reference/);
    await assert.rejects(dc.variablesRequest({ variablesReference: 'x' }), /'variablesReference' must be a whole number/);
    await assert.rejects(dc.disassembleRequest({ memoryReference: 'data', instructionCount: 1 }), /no code/);
    await end(dc);
});

test('framing: garbage and non-JSON are reported, the stream goes on', async () => {
    // raw frames on standard input: a header without Content-Length, a body that is no JSON
    const child = cp.spawn(adapter, ['--stdio']);
    let received = '';
    child.stdout.on('data', (d) => { received += d.toString(); });
    const frame = (body) => `Content-Length: ${Buffer.byteLength(body)}\r\n\r\n${body}`;
    child.stdin.write('Content-Type: nothing\r\n\r\n' + frame('{not json') + frame(JSON.stringify(
        { seq: 1, type: 'request', command: 'initialize', arguments: { adapterID: 'plotter8050' } })));
    const deadline = Date.now() + timeout;
    while (!/"command":"initialize"/.test(received) && Date.now() < deadline)
        await new Promise((r) => setTimeout(r, 20));
    child.stdin.end();
    await new Promise((r) => child.on('exit', r));
    assert.match(received, /without a Content-Length header/);
    assert.match(received, /not JSON/);
    assert.match(received, /"command":"initialize","request_seq":1,"seq":3,"success":true/);
});

test('--port serves clients on 127.0.0.1, one after another', async () => {
    // the socket transport: two sessions, each launched and disconnected
    const server = cp.spawn(adapter, ['--port', '0']);
    try {
        const port = await new Promise((resolve, reject) => {
            server.stdout.on('data', (d) => {
                const m = /listening on 127\.0\.0\.1:(\d+)/.exec(d.toString());
                if (m) resolve(Number(m[1]));
            });
            server.on('exit', () => reject(new Error('the server ended')));
        });
        for (let i = 0; i < 2; ++i) {
            const dc = await launched(onFixture({ stopOnEntry: true }), port);
            const stopped = await stopAfter(dc, () => dc.configurationDoneRequest());
            assert.equal(stopped.reason, 'entry');
            await dc.stop();
        }
    } finally {
        server.kill();
    }
});

test('--port refuses the clients of other users', async (t) => {
    // the socket transport: a connection from another uid gets no session
    if (process.getuid() !== 0 || !fs.existsSync('/usr/bin/setpriv')) {
        t.skip('acting as another user needs root and setpriv');
        return;
    }
    const server = cp.spawn(adapter, ['--port', '0']);
    let errors = '';
    server.stderr.on('data', (d) => { errors += d.toString(); });
    try {
        const port = await new Promise((resolve) => server.stdout.on('data', (d) => {
            const m = /listening on 127\.0\.0\.1:(\d+)/.exec(d.toString());
            if (m) resolve(Number(m[1]));
        }));
        const request = JSON.stringify({ seq: 1, type: 'request', command: 'initialize', arguments: {} });
        const script = `const s = require('net').connect(${port}, '127.0.0.1', () =>
            s.write('Content-Length: ${request.length}\\r\\n\\r\\n' + ${JSON.stringify(request)}));
            s.on('data', (d) => process.stdout.write(d)); s.on('close', () => process.exit(0)); s.on('error', () => process.exit(0));
            setTimeout(() => process.exit(2), ${timeout});`;
        const client = await new Promise((resolve) => {
            const c = cp.spawn('setpriv', ['--reuid=65534', '--regid=65534', '--clear-groups', process.execPath, '-e', script],
                               { cwd: os.tmpdir() });
            let out = '';
            c.stdout.on('data', (d) => { out += d.toString(); });
            c.on('exit', (status) => resolve({ status, out }));
        });
        assert.deepEqual(client, { status: 0, out: '' });
        assert.match(errors, /refused a client of another user/);
    } finally {
        server.kill();
    }
});

test('windows: the program\'s windows open in the adapter and the editor steps them', async () => {
    // launch with windows (offscreen), setBreakpoints, continue, next, variables, disconnect
    // The windows keep their settings per image: in a folder of the test's own.
    const config = fs.mkdtempSync(path.join(os.tmpdir(), 'p8050-config-'));
    const env = { ...process.env, QT_QPA_PLATFORM: 'offscreen', XDG_CONFIG_HOME: config };
    const dc = new DebugClient(adapter, '--stdio', 'plotter8050', { env });
    dc.defaultTimeout = timeout;
    dc.outputs = [];
    dc.on('output', (e) => dc.outputs.push(e.body));
    await dc.start();
    await dc.initializeRequest();
    const initialized = dc.waitForEvent('initialized');
    await dc.launchRequest(onFixture({ windows: true }));
    await initialized;
    const line = lineOf(fixtureSource, /^BUMP:/);
    await breakAt(dc, fixtureSource, line, { hitCondition: '2' });
    const stopped = await stopAfter(dc, () => dc.configurationDoneRequest());
    assert.equal(stopped.reason, 'breakpoint');
    assert.equal((await topFrame(dc)).line, line);
    await stopAfter(dc, () => dc.nextRequest({ threadId: 1 }));
    assert.equal((await variables(dc, 'Registers')).A, '01h (1)');
    assert.equal(await evaluate(dc, 'RAM[30h]'), '2h (2)');
    await dc.stop();
    // The windows remember breakpoints per image, but not the editor's: it
    // keeps them itself.
    const again = new DebugClient(adapter, '--stdio', 'plotter8050', { env });
    again.defaultTimeout = timeout;
    await again.start();
    await again.initializeRequest();
    await again.launchRequest(onFixture({ windows: true, stopOnEntry: true }));
    await stopAfter(again, () => again.configurationDoneRequest());
    assert.equal(await evaluate(again, 'list'), 'no breakpoints or watchpoints');
    await again.stop();
    fs.rmSync(config, { recursive: true });
});

test('windows without a display are refused, and the session goes on', async () => {
    // launch with windows and no display, then without
    const env = { ...process.env };
    delete env.QT_QPA_PLATFORM;
    delete env.DISPLAY;
    delete env.WAYLAND_DISPLAY;
    const dc = new DebugClient(adapter, '--stdio', 'plotter8050', { env });
    dc.defaultTimeout = timeout;
    await dc.start();
    await dc.initializeRequest();
    await assert.rejects(dc.launchRequest(onFixture({ windows: true })), /no display for the windows/);
    await dc.launchRequest(onFixture({ stopOnEntry: true }));
    await dc.stop();
});
