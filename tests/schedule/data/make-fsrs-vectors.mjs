// Writes fsrs-vectors.tsv: review sequences replayed by ts-fsrs 5.4.2 (MIT), the
// reference scheduler, with short-term steps on, most with fuzz off and a few with it. Run in a folder where
// `npm install ts-fsrs@5.4.2` was done:
//   node make-fsrs-vectors.mjs > fsrs-vectors.tsv
// Columns: sequence, retention, fuzz (0/1), review time (UTC), rating, then the card
// after the review: state, step, stability, difficulty, due, scheduled days, reps, lapses.
import { createEmptyCard, fsrs, generatorParameters, State } from 'ts-fsrs';

// A small deterministic generator, so the table is the same on every run.
let seed = 20221129;
function random() {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return seed / 2147483648;
}
const pick = (n) => Math.floor(random() * n);

const stateName = ['new', 'learning', 'review', 'relearning'];
const lines = [];

function replay(name, retention, start, plan, fuzz = false) {
    const f = fsrs(generatorParameters({ request_retention: retention, enable_fuzz: fuzz,
                                         enable_short_term: true }));
    let card = createEmptyCard(start);
    let now = new Date(start);
    for (const [when, rating] of plan(() => card)) {
        now = when(card, now);
        card = f.next(card, now, rating).card;
        lines.push([name, retention, fuzz ? 1 : 0, now.toISOString(), rating, stateName[card.state],
                    card.learning_steps, card.stability, card.difficulty, card.due.toISOString(),
                    card.scheduled_days, card.reps, card.lapses].join('\t'));
    }
}

const onTime = (card, now) => (card.state === State.New ? now : new Date(card.due));
const minutes = (m) => (card, now) => new Date(now.getTime() + m * 60000);
const late = (days) => (card) => new Date(card.due.getTime() + days * 86400000 + 3600000);
const early = (card, now) => {
    // Halfway between the last review and the due time, at least a minute later.
    const last = card.last_review ? card.last_review.getTime() : now.getTime();
    return new Date(Math.max(now.getTime() + 60000, Math.floor((last + card.due.getTime()) / 2)));
};

// The published check: Good x6, Again x2, Good x5, each at its due time.
replay('golden', 0.9, new Date(Date.UTC(2022, 10, 29, 12, 30, 0)), function* () {
    for (const r of [3, 3, 3, 3, 3, 3, 1, 1, 3, 3, 3, 3, 3])
        yield [onTime, r];
});

const timings = [onTime, onTime, onTime, early, late(1), late(5), late(40), minutes(3),
                 minutes(30), minutes(600)];
for (const retention of [0.9, 0.85]) {
    for (let s = 0; s < 30; ++s) {
        const start = new Date(Date.UTC(2024, pick(12), 1 + pick(28), pick(24), pick(60), 0));
        const length = 5 + pick(20);
        replay(`r${retention}-${s}`, retention, start, function* () {
            for (let i = 0; i < length; ++i) {
                const weights = [1, 1, 3, 1]; // Good most often, as learners answer
                let x = pick(6), rating = 1;
                while (x >= weights[rating - 1]) { x -= weights[rating - 1]; ++rating; }
                yield [i === 0 ? onTime : timings[pick(timings.length)], rating];
            }
        });
    }
}

// With fuzz: the intervals of long reviews spread as the algorithm's generator says.
for (let s = 0; s < 10; ++s) {
    const start = new Date(Date.UTC(2025, pick(12), 1 + pick(28), pick(24), pick(60), 0));
    replay(`fuzz-${s}`, 0.9, start, function* () {
        for (let i = 0; i < 12; ++i)
            yield [i === 0 ? onTime : timings[pick(timings.length)], [3, 3, 4, 2, 3, 1][pick(6)]];
    }, true);
}

process.stdout.write(lines.join('\n') + '\n');
