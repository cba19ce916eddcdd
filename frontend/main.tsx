import { render } from 'preact';
import './main.css';

function App() {
  return <main>كالفو</main>;
}

render(<App />, document.getElementById('app')!);
